// A SIGTERM lets the running copy finish while the client goes on to a
// second server.
#include "AppServerPg.h"

using rtl::Variant;
using znmtest::AppServerProcess;

TEST_F(AppServerPg, SigtermLetsTheRunningCopyFinishAndTheClientGoesOnToTheNextServer)
{
    AppServerProcess a(Ini(QStringLiteral("a")));
    AppServerProcess b(Ini(QStringLiteral("b")));
    ASSERT_TRUE(a.WaitListening()) << a.Log().toStdString();
    ASSERT_TRUE(b.WaitListening()) << b.Log().toStdString();
    remote::RemoteAppServer client(Client({a.Address(), b.Address()}), m_role.Name(),
                                   m_role.Password());
    ASSERT_EQ(client.CurrentAddress(), a.Address());

    // The first copy waits for a lock the test holds.
    QSqlDatabase blocker = m_db.Connection().Database();
    ASSERT_TRUE(blocker.transaction());
    QSqlQuery lock(blocker);
    ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE NM_PREPA IN EXCLUSIVE MODE")));

    QList<int> results;
    QStringList errors;
    std::thread run([&] {
        for (const QString &table : server::BudgetTableNames()) {
            Variant output;
            QString errorText;
            results << client.ExecRemoteFunction(QStringLiteral("GenerarDatos"), Generar(table, 2),
                                                 output, errorText);
            errors << errorText;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    a.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(blocker.commit()); // the copy goes on
    run.join();

    EXPECT_EQ(a.WaitExit(), 0) << a.Log().toStdString();
    EXPECT_EQ(results, QList<int>(9, 0)) << errors.join(u'\n').toStdString();
    ExpectComplete(2);
    EXPECT_EQ(client.CurrentAddress(), b.Address());
    const QString logA = a.Log();
    EXPECT_TRUE(logA.contains(QStringLiteral("call=\"ExecRemoteFunction GenerarDatos\"")));
    EXPECT_TRUE(logA.contains(QStringLiteral("detenido")));
    EXPECT_FALSE(logA.contains(m_role.Password()));
    EXPECT_TRUE(b.Log().contains(QStringLiteral("ExecRemoteFunction GenerarDatos")));
}
