// SIGKILL at any moment leaves every table whole or empty; sixteen clients
// share two servers while other processes take table counters. Slow: the
// normal tree only.
#include "AppServerPg.h"

#include <QProcess>
#include <algorithm>
#include <random>

using rtl::Variant;
using znmtest::AppServerProcess;

TEST_F(AppServerPg, SigkillAtAnyMomentLeavesEveryTableWholeOrEmpty)
{
    const QStringList tables = server::BudgetTableNames();
    // The rows of sequence 1, the source of the copies, are counted once here and again after each
    // kill, to show that no kill changed them.
    int before = 0;
    for (const QString &table : tables)
        before += Rows(table, 1);

    // How long one whole run takes, to kill within it.
    std::chrono::milliseconds span;
    {
        // The timing run writes sequence 99, which none of the rounds below uses, so it leaves
        // their targets empty.
        AppServerProcess s(Ini(QStringLiteral("k")));
        ASSERT_TRUE(s.WaitListening());
        remote::RemoteAppServer client(Client({s.Address()}), m_role.Name(), m_role.Password());
        const auto start = std::chrono::steady_clock::now();
        for (const QString &table : tables) {
            Variant output;
            QString errorText;
            ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("GenerarDatos"), Generar(table, 99),
                                                output, errorText),
                      0);
        }
        span = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    // The seed differs from run to run, so repeated runs try other moments for the kill.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 10; ++round) {
        // Rounds write sequences 100 to 109. A fresh one each time means that rows found
        // afterwards come from this round.
        const int sequence = 100 + round;
        SCOPED_TRACE(sequence);
        AppServerProcess s(Ini(QStringLiteral("k")));
        ASSERT_TRUE(s.WaitListening());
        // Held by pointer so that the round can drop this client before it starts the next server.
        auto client = std::make_unique<remote::RemoteAppServer>(Client({s.Address()}),
                                                                m_role.Name(), m_role.Password());
        QStringList failures;
        // An exception that left the thread would end the whole test program, so it is kept as a
        // failure text. It also ends the loop, while a nonzero result goes on to the next table.
        std::thread run([&] {
            try {
                for (const QString &table : tables) {
                    Variant output;
                    QString errorText;
                    if (client->ExecRemoteFunction(QStringLiteral("GenerarDatos"),
                                                   Generar(table, sequence), output,
                                                   errorText) != 0)
                        failures << errorText;
                }
            } catch (const rtl::Exception &e) {
                failures << e.Message();
            }
        });
        // The delay runs from 0 to the measured time plus 5 ms. With a span of 400 ms it lies
        // between 0 and 405, so a kill can come before the first call, within a copy, between two
        // copies or after the last one.
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::uniform_int_distribution<int>(0, int(span.count()) + 5)(random)));
        s.Signal(SIGKILL);
        // The thread must be over before failures is read and before client is reset.
        run.join();
        s.WaitExit();

        QStringList empty;
        for (const QString &table : tables) {
            const int rows = Rows(table, sequence);
            // Each table is copied in one transaction, so a count between zero and that of
            // sequence 1 would mean that part of a copy was committed.
            EXPECT_TRUE(rows == 0 || rows == Rows(table, 1)) << table.toStdString() << " " << rows;
            if (rows == 0)
                empty << table;
        }
        // The run that was cut short names the call it lost: the first
        // table left empty, or the one before it when that copy committed
        // but its answer never came back.
        if (!empty.isEmpty()) {
            // An empty table means that its call did not succeed or was never reached, and either
            // way some call before that point must have left a text.
            ASSERT_FALSE(failures.isEmpty());
            const QString said = failures.join(u' ');
            // Tables are asked for in list order, so the first empty one marks where the run
            // stopped. If table 3 is the first empty one, the lost call was for table 3, or for
            // table 2 with its rows committed and its answer lost.
            const qsizetype first = tables.indexOf(empty.first());
            EXPECT_TRUE(said.contains(tables[first]) ||
                        (first > 0 && said.contains(tables[first - 1])))
                << said.toStdString();
        }
        int after = 0;
        for (const QString &table : tables)
            after += Rows(table, 1);
        EXPECT_EQ(after, before);

        // After a restart the run completes.
        client.reset();
        // The settings name port 0, so the new process may listen elsewhere and needs a client
        // built with its own address.
        AppServerProcess again(Ini(QStringLiteral("k")));
        ASSERT_TRUE(again.WaitListening());
        remote::RemoteAppServer next(Client({again.Address()}), m_role.Name(), m_role.Password());
        // Tables that are already whole are left out: their rows for this sequence exist, and the
        // restarted run has to fill in just the rest.
        for (const QString &table : std::as_const(empty)) {
            Variant output;
            QString errorText;
            EXPECT_EQ(next.ExecRemoteFunction(QStringLiteral("GenerarDatos"),
                                              Generar(table, sequence), output, errorText),
                      0)
                << errorText.toStdString();
        }
        ExpectComplete(sequence);
    }
}

TEST_F(AppServerPg, SixteenClientsShareTwoServersWhileCountersAreTaken)
{
    AppServerProcess a(Ini(QStringLiteral("a")));
    AppServerProcess b(Ini(QStringLiteral("b")));
    ASSERT_TRUE(a.WaitListening());
    ASSERT_TRUE(b.WaitListening());

    // Four processes take table counters (GN_CORMT) on the library's own
    // connection meanwhile, as other desks do.
    constexpr int kWorkers = 4, kNumbersEach = 50;
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> workers;
    const data::ConnectionParams &p = m_db.Params();
    for (int i = 0; i < kWorkers; ++i) {
        auto worker = std::make_unique<QProcess>();
        worker->start(QStringLiteral(RECORDS_COUNTER_WORKER),
                      {p.DriverID, p.Database, p.Server, QString::number(p.Port), p.UserName,
                       QStringLiteral("1"), QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG"),
                       QString::number(kNumbersEach)});
        ASSERT_TRUE(worker->waitForStarted(30000));
        // Data may arrive in pieces, so the loop waits until a whole line can be read. Each worker
        // reports that it is ready and then waits for "go".
        while (!worker->canReadLine())
            ASSERT_TRUE(worker->waitForReadyRead(60000))
                << worker->readAllStandardError().toStdString();
        ASSERT_EQ(worker->readLine().trimmed(), QByteArray("ready"));
        workers.push_back(std::move(worker));
    }
    // A second loop, so that no worker begins before all four have connected and their counting
    // overlaps.
    for (auto &worker : workers) {
        worker->write("go\n");
        ASSERT_TRUE(worker->waitForBytesWritten(30000));
        worker->closeWriteChannel();
    }
    std::vector<std::thread> clients;
    // Sixteen threads add to it. Counting successes here leaves the assertion to the main thread.
    std::atomic<int> done{0};
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&, i] {
            QStringList addresses{a.Address(), b.Address()};
            // Odd clients list b first, so eight begin at each server instead of all sixteen at a.
            if (i % 2)
                std::swap(addresses[0], addresses[1]);
            remote::RemoteAppServer client(Client(addresses), m_role.Name(), m_role.Password());
            for (const QString &table : server::BudgetTableNames()) {
                Variant output;
                QString errorText;
                // Client i writes sequence 300 + i, from 300 to 315, so no two clients copy to the
                // same rows.
                if (client.ExecRemoteFunction(QStringLiteral("GenerarDatos"),
                                              Generar(table, 300 + i), output, errorText) == 0)
                    ++done;
            }
        });
    for (std::thread &t : clients)
        t.join();
    // 16 clients times 9 tables makes 144 calls, and each must have returned 0.
    EXPECT_EQ(done, 16 * 9);
    for (int i = 0; i < 16; ++i)
        ExpectComplete(300 + i);

    // No counter value twice, none missing.
    std::vector<int> numbers;
    for (auto &worker : workers) {
        ASSERT_TRUE(worker->waitForFinished(240000));
        ASSERT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        // The output ends in a newline, so split() yields an empty last piece, which is passed
        // over rather than read as 0.
        for (const QByteArray &line : worker->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                numbers.push_back(line.toInt());
    }
    ASSERT_EQ(numbers.size(), size_t(kWorkers * kNumbersEach));
    // Once sorted, the 200 values must rise by exactly one. A repeated value such as 7, 8, 8 fails
    // at index 2, where 9 is expected, and a gap fails the same way. The first value is free,
    // since the counter may have been used before.
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], numbers[0] + int(i));
}
