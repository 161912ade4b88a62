/*
 * Drives host::SDatabase against the engines listed by the fixture: connecting on demand, the
 * after-connect handler, transactions, kept statements, conditional SQL, password secrecy and lost
 * sessions. Attach gives a database the fixture's parameters and logs its statements into events,
 * while Exec and Scalar prepare and inspect tables without appearing in that log. SDatabaseTest
 * runs once per engine. LostConnectionTest builds on it for PostgreSQL only, because it has the
 * server end the session and then watches how the object reports the loss and connects again.
 */
#include "DbFixture.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using hostdata_test::DbTest;

// What the process writes to its standard error while the object lives
// (the client library's notices and Qt's warnings go there).
class CapturedStderr
{
public:
    // Redirects at descriptor level, so output that bypasses Qt and C++ streams is caught too. The
    // flush comes first so that text already buffered goes to the real stderr and not into the
    // file, and the descriptor is duplicated before dup2 replaces it, or there would be nothing to
    // restore.
    CapturedStderr()
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { Restore(); }
    // Ends the capture, then reads the file through a second handle that starts at its beginning,
    // whatever the write position. Later output is no longer caught, so call it after the last
    // step of interest.
    QString Text()
    {
        Restore();
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    // Runs from Text() and again from the destructor. Setting m_saved to -1 makes the second run
    // do nothing, so the saved descriptor is closed once. The flush sends buffered text to the
    // file before stderr is switched back.
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // Copy of the real stderr descriptor, or -1 when nothing is redirected.
    int m_saved = -1;
};

class SDatabaseTest : public DbTest
{
protected:
    // Every statement that reaches the database, in order, beside the
    // events the test adds itself.
    QStringList events;

    // Also called in mid-test to put this log back after another handler replaced it. The handler
    // captures the fixture, which outlives the databases local to a test.
    void Attach(host::SDatabase &db)
    {
        db.SetParams(Params());
        db.SetStatementLog([this](const host::LoggedStatement &s) { events << s.Text; });
    }
};

TEST_P(SDatabaseTest, ConnectsOnDemandAndRunsAfterConnectOnceBeforeTheFirstStatement)
{
    host::SDatabase db;
    Attach(db);
    int calls = 0;
    QObject *sender = nullptr;
    // The handler runs a statement on the very database that is connecting. That inner ExecSQL
    // must use the new connection and not start another connect, or the handler would call itself
    // without end; the count of 1 below shows that it does not.
    db.SetAfterConnect([&](QObject *s) {
        ++calls;
        sender = s;
        events << QStringLiteral("after-connect");
        db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"));
    });
    EXPECT_FALSE(db.Connected());

    host::SQuery first;
    first.SetConnection(&db);
    first.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE")});
    first.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &db);

    host::SQuery second;
    second.SetConnection(&db);
    second.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_PROGR")});
    second.Open();
    EXPECT_EQ(calls, 1);
    // The SELECT on GN_EMPRE caused the connection, yet it is logged third, after the handler's
    // marker and the handler's DELETE. The second query adds only its own text because the
    // connection is already open.
    EXPECT_EQ(events, (QStringList{QStringLiteral("after-connect"),
                                   QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"),
                                   QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE"),
                                   QStringLiteral("SELECT COUNT(*) AS N FROM GN_PROGR")}));

    // A new connection gets its own after-connect run.
    db.Close();
    EXPECT_FALSE(db.Connected());
    // Close keeps the handler, and ExecSQL connects on demand just as a query's Open does, so the
    // count goes from 1 to 2.
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"));
    EXPECT_EQ(calls, 2);
}

TEST_P(SDatabaseTest, AfterConnectFailureClosesTheConnectionAndReachesTheCaller)
{
    host::SDatabase db;
    Attach(db);
    bool fail = true;
    db.SetAfterConnect([&](QObject *) {
        // Thrown once the connection exists but before the waiting SELECT runs. A half prepared
        // connection must not stay open, or the next statement would run without its set-up.
        if (fail)
            throw rtl::EDatabaseError(QStringLiteral("set-up refused"));
    });
    host::SQuery query;
    query.SetConnection(&db);
    query.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE")});

    try {
        query.Open();
        FAIL() << "no error";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("set-up refused"));
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(events.isEmpty()) << "the statement ran: " << events.join('|').toStdString();

    // The same query and database are tried again with nothing reset but the flag, which shows
    // that the failure left neither of them in a state that blocks a new attempt.
    fail = false;
    query.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(query.FieldByName(QStringLiteral("N"))->AsInteger(), 0);
}

TEST_P(SDatabaseTest, ExecSqlReportsRowsAndExplicitTransactionsRollBack)
{
    host::SDatabase db;
    Attach(db);
    EXPECT_EQ(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T1', 5)")), 1);
    EXPECT_EQ(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T2', 5)")), 1);
    // Both rows inserted above have COD_EMPR 1, so the count is 2.
    EXPECT_EQ(db.ExecSQL(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 6 WHERE COD_EMPR = 1")), 2);

    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    // The refused second start must leave the first transaction open, since the DELETE below is
    // undone by its Rollback and both rows are still counted.
    EXPECT_THROW(db.StartTransaction(), rtl::EDatabaseError);
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT"));
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("2"));

    // With STransac each statement commits on its own; a failing one
    // leaves no transaction behind.
    db.SetSTransac(true);
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE NOM_TABL = 'T1'"));
    // Row (1, 'T2') is still in the table after T1 was deleted, so inserting it again collides.
    // The table keeps the one row that the count below expects.
    EXPECT_THROW(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T2', 7)")),
                 rtl::EDatabaseError);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("1"));
}

// A kept statement binds new values at each call, survives a failing run,
// is not kept when it cannot be prepared, and goes with the connection.
TEST_P(SDatabaseTest, KeptStatementsRunAgainWithNewValuesUntilTheConnectionCloses)
{
    host::SDatabase db;
    Attach(db);
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T1', 5)"));
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (2, 'T1', 50)"));
    // RETURNING makes the UPDATE yield the new value as a row, so one execution both changes the
    // counter and reports it.
    const QString text =
        QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI + :P_PASO WHERE COD_EMPR = "
                       ":P_EMPR AND NOM_TABL = :P_TABL RETURNING RMT_MAXI");
    data::TParams params;
    params.CreateParam(data::ftInteger, QStringLiteral("P_PASO"), data::ptInput);
    params.CreateParam(data::ftSmallint, QStringLiteral("P_EMPR"), data::ptInput);
    params.CreateParam(data::ftString, QStringLiteral("P_TABL"), data::ptInput)
        ->SetAsString(QStringLiteral("T1"));
    host::StatementOptions options;
    options.Operation = QStringLiteral("prueba");
    // Gives the new RMT_MAXI, or -1 when no row matched. ExecuteKept returns a reference to a
    // query that the database keeps, so the value is read first and finish() then releases the
    // result while leaving the statement prepared for the next call. P_TABL is set once and stays
    // T1.
    const auto advance = [&](int step, int16_t company) {
        params.ParamByName(QStringLiteral("P_PASO"))->SetAsInteger(step);
        params.ParamByName(QStringLiteral("P_EMPR"))->SetAsSmallInt(company);
        QSqlQuery &q = db.ExecuteKept(text, params, options);
        const int value = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        return value;
    };
    // The stored values are 5 and 50: company 1 goes to 6, company 2 to 60, then company 1 to 8.
    // Mixing the companies shows that values of an earlier call are not reused.
    EXPECT_EQ(advance(1, 1), 6);
    EXPECT_EQ(advance(10, 2), 60);
    EXPECT_EQ(advance(2, 1), 8);
    EXPECT_EQ(advance(1, 3), -1); // no row
    // A log handler that throws makes the run fail from inside the call. The step of 100 must
    // leave no trace: the next advance gives 8 + 1 = 9, not 109.
    db.SetStatementLog([](const host::LoggedStatement &) {
        throw rtl::EDatabaseError(QStringLiteral("falla inyectada"));
    });
    EXPECT_THROW(advance(100, 1), rtl::EDatabaseError);
    Attach(db);
    EXPECT_EQ(advance(1, 1), 9);
    // Four calls before the injected failure and one after it. The failing call went to the
    // throwing handler and so is not among the five.
    EXPECT_EQ(events, QStringList(5, text));

    const QString broken =
        QStringLiteral("SELECT NO_EXISTE FROM GN_CORMT WHERE COD_EMPR = :P_EMPR");
    // Run twice because the first failure could have left a broken entry behind; the second call
    // has to fail in the same way.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(db.ExecuteKept(broken, params, options), rtl::EDatabaseError);

    db.Close();
    // Company 2 stood at 60, so a fresh preparation after Close gives 61. Company 1 still reads 9
    // below, which confirms that the failed calls changed nothing.
    EXPECT_EQ(advance(1, 2), 61); // prepared again on the new connection
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")),
              QStringLiteral("9"));
}

TEST_P(SDatabaseTest, ConditionalPartsFollowTheDriverName)
{
    host::SDatabase db;
    Attach(db);
    host::SQuery query;
    query.SetConnection(&db);
    // The parameter inside the MSSQL part is never bound here, so it may
    // stay without a value.
    query.SetSQL({QStringLiteral("SELECT COD_EMPR{IF MSSQL}, :PST_X AS X{fi}"),
                  QStringLiteral("  FROM GN_CORMT{IF ORA} WHERE 1 = 0{fi}")});
    // Parameters are collected from the text as written, before the conditional parts are
    // resolved, so PST_X counts although its part is dropped.
    ASSERT_EQ(query.Params().Count(), 1);
    query.Open();
    EXPECT_EQ(query.FieldCount(), 1);
    // The log receives the resolved text: lines joined by a line feed, with both conditional parts
    // and their markers gone.
    EXPECT_EQ(events.last(), QStringLiteral("SELECT COD_EMPR\n  FROM GN_CORMT"));
}

TEST_P(SDatabaseTest, ThePasswordNeverReachesAnErrorTextOrTheLog)
{
    const QString password = QStringLiteral("Cl4ve-Secreta");
    QStringList texts; // every message and logged item the test sees
    host::SDatabase db;
    data::ConnectionParams p = Params();
    p.Password = password;
    db.SetParams(p);
    db.SetStatementLog([&](const host::LoggedStatement &s) {
        texts << s.Text;
        for (const auto &[name, value] : s.Values)
            texts << name << value.ToString();
    });
    // Collects the message of an expected error in texts for the final check, and records a test
    // failure if run does not throw.
    const auto expectError = [&](const std::function<void()> &run) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception &e) {
            texts << e.Message();
        }
    };

    host::SQuery q;
    q.setObjectName(QStringLiteral("QryPrueba"));
    q.SetConnection(&db);
    // Debug mode adds parameter values to error messages, which makes it the mode most likely to
    // show too much.
    q.SetDebugMode(true);
    q.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    q.Open();
    q.SetSQL({QStringLiteral("SELECT * FROM GN_NO_EXISTE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    expectError([&] { q.Open(); });
    expectError([&] { db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (NULL, NULL, 1)")); });

    // A connection that cannot be made names its database, not the password.
    data::ConnectionParams bad = p;
    // SQLite creates a missing file but not a missing folder, so the path needs a folder that does
    // not exist. PostgreSQL takes a database name instead.
    bad.Database = GetParam() == data::Engine::SQLite
                       ? QStringLiteral("/no-such-folder/znm/nomina.db")
                       : QStringLiteral("no_such_database");
    db.SetParams(bad);
    expectError([&] { db.Open(); });
    EXPECT_TRUE(texts.last().contains(bad.Database)) << texts.last().toStdString();
    EXPECT_FALSE(db.Connected());

    // Checked at the end so that one loop covers the logged texts, names and values as well as the
    // error messages, including the one from the failed connection.
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

// A deferred constraint makes COMMIT fail. PostgreSQL has then ended the
// transaction, so no ROLLBACK follows (it would warn "there is no
// transaction in progress"); SQLite keeps it open, so it is rolled back.
TEST_P(SDatabaseTest, AFailedCommitEndsTheTransactionWithoutAStrayRollback)
{
    Exec(QStringLiteral("CREATE TABLE T_PADRE (ID INTEGER PRIMARY KEY)"));
    Exec(QStringLiteral("CREATE TABLE T_HIJO (ID INTEGER REFERENCES T_PADRE (ID) "
                        "DEFERRABLE INITIALLY DEFERRED)"));
    host::SDatabase db;
    Attach(db);
    bool ended = false;
    // Created after the tables are set up and the database is attached, so only the output of the
    // transactions below is judged.
    CapturedStderr err;
    db.StartTransaction();
    // Turns true only if the callback runs and reports that nothing was committed; a callback that
    // is not called leaves it false.
    db.WhenTransactionEnds(&db, [&](bool committed) { ended = !committed; });
    // No parent row 1 exists, but the deferred key is checked at COMMIT, so this insert succeeds
    // and the error appears in Commit.
    db.ExecSQL(QStringLiteral("INSERT INTO T_HIJO VALUES (1)"));
    EXPECT_THROW(db.Commit(), data::ESqlError);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(ended);
    db.StartTransaction(); // the connection is usable: nothing is left open
    db.Rollback();
    // Fetched before the expectations on it, so that stderr is already restored when they print.
    const QString written = err.Text();
    EXPECT_FALSE(written.contains(QStringLiteral("WARNING"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("no transaction"))) << written.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_HIJO")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SDatabaseTest, ::testing::ValuesIn(hostdata_test::Engines()),
                         znmtest::EngineName);

// A PostgreSQL session that the server ends.
class LostConnectionTest : public SDatabaseTest
{
protected:
    // Gives an empty string when run throws nothing, so the checks on the message text then fail
    // instead of passing unnoticed.
    static QString MessageOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const rtl::Exception &e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_P(LostConnectionTest, TheReasonIsReportedAndTheNextStatementConnectsAnew)
{
    host::SDatabase db;
    Attach(db);
    int connections = 0;
    db.SetAfterConnect([&](QObject *) { ++connections; });
    // Opens the session on demand; TerminateSession needs one to end.
    db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T1', 5)"));
    TerminateSession(db);

    // The loss shows only when this statement runs. The message must hold both the program's own
    // wording and the server's reason.
    const QString lost =
        MessageOf([&] { db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T2', 5)")); });
    EXPECT_TRUE(lost.contains(QStringLiteral("se perdió la conexión"))) << lost.toStdString();
    EXPECT_TRUE(lost.contains(QStringLiteral("terminating connection"))) << lost.toStdString();
    EXPECT_FALSE(db.Connected());

    // T2 failed and is not sent again behind the caller's back, so the count below is 2: T1 from
    // the first session and T3 from the second. The handler count of 2 confirms one connection for
    // each.
    db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T3', 5)"));
    EXPECT_EQ(connections, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("2"));
}

// The open transaction is reported lost and never redone: statements fail
// until the caller ends it; Commit raises, Rollback succeeds, and then the
// connection is made anew.
TEST_P(LostConnectionTest, AnOpenTransactionIsReportedLostAndNeverRedone)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        host::SDatabase db;
        Attach(db);
        // Starts true so that false can only come from the callback.
        bool endedWritten = true;
        db.StartTransaction();
        db.WhenTransactionEnds(&db, [&](bool committed) { endedWritten = committed; });
        db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (2, 'T1', 5)"));
        TerminateSession(db);

        // The first attempt discovers the loss. The second must fail too: reconnecting silently
        // here would write T2 outside the transaction that the caller still believes is open.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString lost = MessageOf(
                [&] { db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (2, 'T2', 5)")); });
            EXPECT_TRUE(lost.contains(QStringLiteral("la transacción abierta se perdió")))
                << lost.toStdString();
        }
        EXPECT_FALSE(endedWritten); // told at once, before the caller ends it
        EXPECT_TRUE(db.InTransaction());
        // Commit has to raise because the caller's work is gone, while Rollback has nothing left
        // to undo and gets what it asked for. Both leave the object ready to connect again.
        if (commit)
            EXPECT_THROW(db.Commit(), data::ESqlError);
        else
            EXPECT_NO_THROW(db.Rollback());
        EXPECT_FALSE(db.InTransaction());

        db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (2, 'T3', 5)"));
        // T1 vanished with the uncommitted transaction and T2 was refused both times, so T3 alone
        // remains.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT STRING_AGG(NOM_TABL, ',') FROM GN_CORMT "
                                        "WHERE COD_EMPR = 2")),
                  QStringLiteral("T3"));
        // The second round inserts the same rows, so the table must be empty again.
        Exec(QStringLiteral("DELETE FROM GN_CORMT"));
    }
}

// A statement kept on a session that was lost is prepared again on the
// new one, not run on the old one for ever.
TEST_P(LostConnectionTest, AKeptStatementIsPreparedAgainOnTheNewSession)
{
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T1', 5)"));
    host::SDatabase db;
    Attach(db);
    const QString text = QStringLiteral(
        "UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI + 1 WHERE COD_EMPR = :P_EMPR RETURNING RMT_MAXI");
    data::TParams params;
    params.CreateParam(data::ftSmallint, QStringLiteral("P_EMPR"), data::ptInput)->SetAsSmallInt(1);
    host::StatementOptions options;
    options.Operation = QStringLiteral("prueba");
    const auto advance = [&] {
        QSqlQuery &q = db.ExecuteKept(text, params, options);
        const int value = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        return value;
    };
    EXPECT_EQ(advance(), 6);
    TerminateSession(db);
    // The update sent to the dead session is not applied later: the value goes from 6 to 7 on the
    // next call, not to 8.
    EXPECT_THROW(advance(), data::ESqlError); // the session is found lost
    EXPECT_EQ(advance(), 7);
    EXPECT_EQ(advance(), 8);
}

// The result is empty when the fixture offers no PostgreSQL engine.
std::vector<data::Engine> PgEngines()
{
    std::vector<data::Engine> engines;
    for (data::Engine e : hostdata_test::Engines())
        if (e == data::Engine::PG)
            engines.push_back(e);
    return engines;
}

// With an empty engine list the suite has no cases, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LostConnectionTest);
INSTANTIATE_TEST_SUITE_P(Engines, LostConnectionTest, ::testing::ValuesIn(PgEngines()),
                         znmtest::EngineName);

} // namespace
