// The suite's server as a network service on PostgreSQL: every session on
// its own login, PostgreSQL's grants deciding, a lost GenerarDatos settled
// from the database, a large provider result streamed.
#include "RemotePg.h"

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

#include "server/Catalog.h"
#include "server/CopyLock.h"

#include <QSqlError>
#include <gtest/gtest.h>
#include <thread>

using rtl::Variant;
using znmtest::Content;
using znmtest::PasswordRole;
using znmtest::Served;
using znmtest::TestDatabase;

namespace {

// The list follows the order GenerarDatos reads: table, company 1, year 2026, previous sequence 1,
// then the new sequence. Generar(NM_PREPA, 7) thus asks for sequence 1 to be copied to 7.
Variant Generar(const QString &table, int32_t next)
{
    return Variant(QList<Variant>{Variant(table), Variant(int32_t(1)), Variant(int32_t(2026)),
                                  Variant(int32_t(1)), Variant(next)});
}

// Counts over the fixture's own connection, past the served one, so a login's missing grants
// cannot hide rows. A query that fails or returns no row gives -1, which no caller can mistake for
// a count of 0.
int Count(TestDatabase &db, const QString &sql)
{
    QSqlQuery q(db.Connection().Database());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q.next() ? q.value(0).toInt() : -1;
}

// Turns an rtl::Exception into its text so that a test can look at it. Empty text means that f
// returned normally; exceptions of other types pass through and fail the test.
template <typename F> QString Raised(F f)
{
    try {
        f();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(RemotePgSessions, EachSessionWorksOnItsOwnLoginUnderItsGrants)
{
    // The declaration order matters: locals go in reverse, so the clients close first, then the
    // server, then the roles are dropped through the connection that db still holds.
    TestDatabase db(data::Engine::PG, Content::Demo);
    PasswordRole writer(db);
    PasswordRole reader(db, QStringLiteral("SELECT"));
    Served served(db);

    remote::RemoteAppServer asWriter(served.Client(), writer.Name(), writer.Password());
    Variant output;
    QString errorText;
    // An assertion rather than an expectation, because the audit query below has nothing to read
    // unless the copy was made.
    ASSERT_EQ(asWriter.ExecRemoteFunction(QStringLiteral("GenerarDatos"),
                                          Generar(QStringLiteral("NM_PREPA"), 7), output,
                                          errorText),
              0)
        << errorText.toStdString();
    QSqlQuery q(db.Connection().Database());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT DISTINCT ACT_USUA FROM NM_PREPA WHERE ANO_PRES = 2026 AND SEC_PRES = 7")));
    ASSERT_TRUE(q.next());
    // The audit column keeps the first eight characters of the login. With process id 4321 the
    // role znm_r4321_1 is recorded as znm_r432.
    EXPECT_EQ(q.value(0).toString(), writer.Name().left(8));

    // PostgreSQL refuses the copy to a login that may only read.
    remote::RemoteAppServer asReader(served.Client(), reader.Name(), reader.Password());
    // The refusal comes back as result 1 with a text, not as an exception. Sequence 8 is used
    // because the writer has already filled 7, and the copy has to fail for its grants and not for
    // existing rows.
    EXPECT_EQ(asReader.ExecRemoteFunction(QStringLiteral("GenerarDatos"),
                                          Generar(QStringLiteral("NM_PREPA"), 8), output,
                                          errorText),
              1);
    EXPECT_TRUE(errorText.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive))
        << errorText.toStdString();
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM NM_PREPA WHERE SEC_PRES = 8")), 0);
    // ... but lets it read.
    data::TParams p;
    // The parameter is named in upper case while the statement says :codempr, so the two have to
    // be matched without regard to case.
    p.CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput)->SetAsSmallInt(1);
    data::TDataSet company;
    asReader.ProviderGetData(QStringLiteral("DtsPQBE"),
                             QStringLiteral("select * from gn_empre where cod_empr = :codempr"), p,
                             company);
    company.Open();
    EXPECT_EQ(company.RecordCount(), 1);
}

TEST(RemotePgSessions, PostgreSQLRefusalsAllReadTheSame)
{
    TestDatabase db(data::Engine::PG, Content::Demo);
    PasswordRole role(db);
    Served served(db);
    // A known login with a wrong password, an unknown login with a real password, and no login at
    // all. The same text for the three keeps a client from learning which part was wrong.
    for (const auto &[user, password] : {std::pair{role.Name(), QStringLiteral("otra")},
                                         std::pair{QStringLiteral("znm_nadie"), role.Password()},
                                         std::pair{QString(), QString()}}) {
        // No method is called on the temporary, so the refusal has to come while the client is
        // being constructed.
        const QString message =
            Raised([&] { remote::RemoteAppServer(served.Client(), user, password); });
        EXPECT_TRUE(message.contains(QStringLiteral("Usuario o contraseña no válidos")))
            << message.toStdString();
        // This matters most in the second case, the one that sends the role's real password.
        EXPECT_FALSE(message.contains(role.Password()));
    }
}

TEST(RemotePgSessions, TheOutcomeOfALostCopyComesFromTheDatabase)
{
    TestDatabase db(data::Engine::PG, Content::Demo);
    data::ConnectionParams session = db.Params();
    const QString name = QStringLiteral("GenerarDatos");
    // Nothing is copied in this test: the answer comes from the rows of the target sequence. The
    // demo data has none for sequence 5, so the copy was not done; it has some for sequence 1, so
    // the copy counts as done.
    EXPECT_EQ(server::CallOutcome(session, name, Generar(QStringLiteral("NM_PREPA"), 5)),
              remote::Outcome::NotDone);
    EXPECT_EQ(server::CallOutcome(session, name, Generar(QStringLiteral("NM_PREPA"), 1)),
              remote::Outcome::Done);
    // Not a budget table, another function, parameters that do not read.
    EXPECT_EQ(server::CallOutcome(session, name, Generar(QStringLiteral("GN_EMPRE"), 1)),
              remote::Outcome::Unknown);
    // These parameters gave Done above, so only the function's name can make the outcome Unknown.
    EXPECT_EQ(server::CallOutcome(session, QStringLiteral("Otra"),
                                  Generar(QStringLiteral("NM_PREPA"), 1)),
              remote::Outcome::Unknown);
    EXPECT_EQ(server::CallOutcome(session, name, Variant(QStringLiteral("x"))),
              remote::Outcome::Unknown);
}

TEST(RemotePgSessions, AHundredThousandRowsArriveWhole)
{
    TestDatabase db(data::Engine::PG, Content::Schema);
    // One statement makes the rows inside the server. Each text carries its own number, and
    // company 1 with log 9 are the values that the two parameters below ask for.
    znmtest::Exec(
        db,
        QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                       "COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) SELECT 'T', "
                       "TIMESTAMP '2026-01-01', 'A', 1, 9, 'T', 'ZNmPrgse', TIMESTAMP "
                       "'2026-01-01', 1, 'Error número ' || n FROM generate_series(1, 100000) n"));
    PasswordRole role(db);
    Served served(db);
    remote::RemoteAppServer client(served.Client(), role.Name(), role.Password());
    data::TParams p;
    p.CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"), data::ptInput)
        ->SetAsSmallInt(1);
    p.CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP"), data::ptInput)->SetAsInteger(9);
    data::TDataSet rows;
    client.ProviderGetData(QStringLiteral("DtsPGnDloge"), QString(), p, rows);
    rows.Open();
    EXPECT_EQ(rows.RecordCount(), 100000);
    // The count alone would not show which rows came. The last one must be number 100000, with its
    // accent intact after the trip.
    rows.Last();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("TXT_ERRO"))->AsString(),
              QStringLiteral("Error número 100000"));
}

TEST(RemotePgSessions, TheOutcomeWaitsForACopyStillRunning)
{
    TestDatabase db(data::Engine::PG, Content::Demo);
    // A copy in progress elsewhere: its lock taken, its rows written, not
    // yet committed.
    data::SqlConnection copier(db.Params());
    QSqlDatabase copy = copier.Database();
    // The transaction stays open until the commit below, so other connections cannot see the rows
    // written here in the meantime.
    ASSERT_TRUE(copy.transaction());
    // Table, company, year and sequence have to be the ones the thread asks about, or it would
    // wait for a different lock and answer at once.
    server::LockCopy(copy, data::Engine::PG, QStringLiteral("NM_PREPA"), 1, 2026, 5,
                     QStringLiteral("prueba"));
    QStringList columns;
    // Builds a select list in catalog order with the constant 5 in place of SEC_PRES. The INSERT
    // names no columns, so this order has to match the table's own.
    for (const server::ColumnDef &c : server::FindTable(QStringLiteral("NM_PREPA"))->Columns)
        columns << (c.Name == QLatin1String("SEC_PRES") ? QStringLiteral("5") : c.Name);
    QSqlQuery rows(copy);
    ASSERT_TRUE(rows.exec(QStringLiteral("INSERT INTO NM_PREPA SELECT %1 FROM NM_PREPA WHERE "
                                         "SEC_PRES = 1")
                              .arg(columns.join(u", "))))
        << rows.lastError().text().toStdString();

    // Only the flag is read while the thread runs, so only it is atomic. The outcome is read after
    // join, which makes the thread's write visible.
    std::atomic<bool> answered{false};
    remote::Outcome outcome = remote::Outcome::Unknown;
    std::thread ask([&] {
        outcome = server::CallOutcome(db.Params(), QStringLiteral("GenerarDatos"),
                                      Generar(QStringLiteral("NM_PREPA"), 5));
        answered = true;
    });
    // Gives the thread time to reach the lock. Had it not waited, it would have found no committed
    // rows for sequence 5 and answered NotDone.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(answered);
    // The commit publishes the rows and frees the lock together, so the waiting call wakes to a
    // finished copy. It must come before join, which would otherwise wait for a thread that cannot
    // go on.
    ASSERT_TRUE(copy.commit());
    ask.join();
    EXPECT_EQ(outcome, remote::Outcome::Done);
}
