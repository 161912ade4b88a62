// A SIGTERM lets the running copy finish while the client goes on to a
// second server.
#include "AppServerPg.h"

#include "tests/support/RunProgram.h"

using rtl::Variant;
using znmtest::AppServerProcess;

// The order of steps makes the overlap certain: a lock stops the first copy inside server a, the
// signal arrives while it waits, and then the lock is released. The copy must still commit and
// answer, and the tables that follow must go to b without an error reaching the caller.
TEST_F(AppServerPg, SigtermLetsTheRunningCopyFinishAndTheClientGoesOnToTheNextServer)
{
    AppServerProcess a(Ini(QStringLiteral("a")));
    AppServerProcess b(Ini(QStringLiteral("b")));
    // Both servers listen on port 0, so Address() has a usable port only after WaitListening() has
    // read it from the log.
    ASSERT_TRUE(a.WaitListening()) << a.Log().toStdString();
    ASSERT_TRUE(b.WaitListening()) << b.Log().toStdString();
    remote::RemoteAppServer client(Client({a.Address(), b.Address()}), m_role.Name(),
                                   m_role.Password());
    // The signal below goes to a, so the test makes sure that the client starts there.
    ASSERT_EQ(client.CurrentAddress(), a.Address());

    // The first copy waits for a lock the test holds.
    QSqlDatabase blocker = m_db.Connection().Database();
    // The lock lasts until this transaction ends. EXCLUSIVE mode still lets others read the table
    // but holds back their writes.
    ASSERT_TRUE(blocker.transaction());
    QSqlQuery lock(blocker);
    ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE NM_PREPA IN EXCLUSIVE MODE")));

    QList<int> results;
    QStringList errors;
    // The calls block, so they need a thread of their own while the test sends the signal. The two
    // lists are read after join(), which makes a mutex unnecessary.
    std::thread run([&] {
        for (const QString &table : server::BudgetTableNames()) {
            Variant output;
            QString errorText;
            results << client.ExecRemoteFunction(QStringLiteral("GenerarDatos"), Generar(table, 2),
                                                 output, errorText);
            errors << errorText;
        }
    });
    // The first pause lets the call reach the lock, the second lets the server act on the signal
    // while the copy is still held. Committing before the signal could let the copy end too early
    // to prove anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    a.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(blocker.commit()); // the copy goes on
    run.join();

    EXPECT_EQ(a.WaitExit(), 0) << a.Log().toStdString();
    // Nine zeros, one for each budget table: no call may fail, neither the one under way at the
    // signal nor those after it.
    EXPECT_EQ(results, QList<int>(9, 0)) << errors.join(u'\n').toStdString();
    ExpectComplete(2);
    EXPECT_EQ(client.CurrentAddress(), b.Address());
    const QString logA = a.Log();
    EXPECT_TRUE(logA.contains(QStringLiteral("call=\"ExecRemoteFunction GenerarDatos\"")));
    EXPECT_TRUE(logA.contains(QStringLiteral("detenido")));
    EXPECT_FALSE(logA.contains(m_role.Password()));
    EXPECT_TRUE(b.Log().contains(QStringLiteral("ExecRemoteFunction GenerarDatos")));
}

// znm-host whose settings name the server in [AppServer] sends its run
// there: the server's log shows the copies, and the tables are whole.
TEST_F(AppServerPg, AHostWhoseSettingsNameTheServerRunsThroughIt)
{
    AppServerProcess server(Ini(QStringLiteral("host")));
    ASSERT_TRUE(server.WaitListening()) << server.Log().toStdString();

    const data::ConnectionParams &p = m_db.Params();
    const QString hostIni = QStringLiteral(ZNM_BINARY_DIR "/test-tmp/host-%1.ini").arg(getpid());
    {
        // The inner block closes the file, so its text is on disk before the host starts.
        QFile f(hostIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The port is joined to the server name when there is one: "/run/pg" with port 5433
        // becomes "/run/pg:5433".
        f.write(QStringLiteral("[Database]\nDriver=PG\nDatabase=%1\nServer=%2\nUser=%3\n"
                               "[AppServer]\nAddress=%4\nCAFile=%5\n")
                    .arg(p.Database,
                         p.Port > 0 ? QStringLiteral("%1:%2").arg(p.Server).arg(p.Port) : p.Server,
                         m_role.Name(), server.Address(), znmtest::TlsFile("ca.crt"))
                    .toUtf8());
    }
    m_files << hostIni;
    znmtest::RunOptions options;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZNM_DB_PASSWORD"), m_role.Password());
    options.Environment = env;
    const znmtest::ProgramRun run = znmtest::RunProgram(
        QStringLiteral(ZNM_HOST_EXE),
        {QStringLiteral("--config"), hostIni, QStringLiteral("--company"), QStringLiteral("1"),
         QStringLiteral("--user"), QStringLiteral("LOTES"), QStringLiteral("--year"),
         QStringLiteral("2026"), QStringLiteral("--from"), QStringLiteral("1"),
         QStringLiteral("--to"), QStringLiteral("2")},
        options);
    EXPECT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    ExpectComplete(2);
    // Whole tables alone would not prove the route, since a host without [AppServer] does the copy
    // in its own process.
    EXPECT_TRUE(server.Log().contains(QStringLiteral("ExecRemoteFunction GenerarDatos")));
}
