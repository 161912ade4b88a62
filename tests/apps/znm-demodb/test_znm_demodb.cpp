// znm-demodb as scripts call it: it creates the schema and the demo data,
// the same rows on every run, and answers wrong use with its exit status.

#include "tests/support/RunProgram.h"
#include "tests/support/TestDatabase.h"

#include "server/Catalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using data::Engine;
using znmtest::Content;
using znmtest::TestDatabase;

struct Outcome
{
    int Status;
    QString Output;
};

// The password variable is set on every call, empty by default, so one left in the tester's
// environment never reaches the command. Both output channels are merged, which lets a test look
// for a message without knowing where it was written. A status of -1 is reported as a failure here
// and still returned.
Outcome DemoDb(const QStringList &args, const QString &password = QString())
{
    znmtest::RunOptions options;
    options.Environment = QProcessEnvironment::systemEnvironment();
    options.Environment->insert(QStringLiteral("ZNM_DB_PASSWORD"), password);
    options.MergeChannels = true;
    const znmtest::ProgramRun run = znmtest::RunProgram(QStringLiteral(ZNM_DEMODB), args, options);
    if (run.Status == -1)
        ADD_FAILURE() << "znm-demodb did not finish";
    return {run.Status, QString::fromLocal8Bit(run.Out)};
}

QStringList Args(const TestDatabase &db)
{
    const data::ConnectionParams &p = db.Params();
    QStringList args{QStringLiteral("--driver"), p.DriverID, QStringLiteral("--database"),
                     p.Database};
    // PostgreSQL also needs to be told where the server is and who logs in; otherwise the driver
    // and the database name are enough.
    if (db.Engine() == Engine::PG)
        args << QStringLiteral("--server") << p.Server << QStringLiteral("--port")
             << QString::number(p.Port) << QStringLiteral("--user") << p.UserName;
    return args;
}

// Every row of every table, in key order, as one digest.
QByteArray Digest(data::SqlConnection &c)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Tables come in catalog order and rows in key order, so the digest depends on the data and
    // not on how the engine stores or returns it.
    for (const server::TableDef &t : server::Tables()) {
        QSqlQuery q(c.Database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.Name, t.Key.join(u", "))));
        // A separator byte follows each value. Without it the values "ab", "c" and "a", "bc" would
        // give the same digest.
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '\x1f');
    }
    return hash.result();
}

class DemoDbCommandTest : public testing::TestWithParam<Engine>
{
};

TEST_P(DemoDbCommandTest, CreatesTheSameDemoDatabaseEveryTime)
{
    // Both start empty, so the command has to create the schema as well as the rows.
    TestDatabase first(GetParam(), Content::Empty);
    TestDatabase second(GetParam(), Content::Empty);
    for (TestDatabase *db : {&first, &second}) {
        const Outcome run = DemoDb(Args(*db) << QStringLiteral("--small"));
        ASSERT_EQ(run.Status, 0) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(QStringLiteral("esquema y datos de demostración creados")))
            << run.Output.toStdString();
    }
    // Kept as the reference for the second database here and for the replaced one at the end.
    const QByteArray digest = Digest(first.Connection());
    EXPECT_EQ(Digest(second.Connection()), digest);

    // A database that has the schema is left alone, or replaced on request.
    EXPECT_EQ(DemoDb(Args(first) << QStringLiteral("--small")).Status, 1);
    EXPECT_EQ(
        DemoDb(Args(first) << QStringLiteral("--small") << QStringLiteral("--if-missing")).Status,
        0);
    // The deletion makes the database differ from the reference. If --replace did nothing, the
    // digest below would not match.
    QSqlQuery(first.Connection().Database()).exec(QStringLiteral("DELETE FROM NM_PREIN"));
    const Outcome replaced =
        DemoDb(Args(first) << QStringLiteral("--small") << QStringLiteral("--replace"));
    ASSERT_EQ(replaced.Status, 0) << replaced.Output.toStdString();
    EXPECT_EQ(Digest(first.Connection()), digest);
}

// Runs without --small and counts just company 1, year 2026, sequence 1, so rows of other
// sequences cannot help a table reach 1000.
TEST_P(DemoDbCommandTest, FullDataHasSeveralThousandRowsInTheLargeTables)
{
    TestDatabase db(GetParam(), Content::Empty);
    const Outcome run = DemoDb(Args(db));
    ASSERT_EQ(run.Status, 0) << run.Output.toStdString();
    QSqlQuery q(db.Connection().Database());
    for (const char *table : {"NM_PREIN", "NM_PREDC", "NM_PREEM"}) {
        // next() moves onto the single row of the count; before that value(0) has nothing to give.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND "
                                          "ANO_PRES = 2026 AND SEC_PRES = 1")
                               .arg(QLatin1String(table))) &&
                    q.next());
        EXPECT_GE(q.value(0).toLongLong(), 1000) << table;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoDbCommandTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

// Status 2 is for a command line that is incomplete, here one without a database. Status 1 is for
// one that is complete but cannot be carried out, and its message must name the driver.
TEST(DemoDbCommand, WrongUseAndUnavailableDriversFail)
{
    EXPECT_EQ(DemoDb({QStringLiteral("--driver"), QStringLiteral("SQLite")}).Status, 2);
    const Outcome mssql = DemoDb({QStringLiteral("--driver"), QStringLiteral("MSSQL"),
                                  QStringLiteral("--database"), QStringLiteral("nomina")});
    EXPECT_EQ(mssql.Status, 1);
    EXPECT_TRUE(mssql.Output.contains(QStringLiteral("\"MSSQL\""))) << mssql.Output.toStdString();
}

// The help is in Spanish, Qt's own words included.
TEST(DemoDbCommand, HelpIsInSpanish)
{
    const Outcome help = DemoDb({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    for (const char *text : {"Uso:", "Opciones:", "Muestra esta ayuda."})
        EXPECT_TRUE(help.Output.contains(QString::fromUtf8(text))) << help.Output.toStdString();
    // Looks for English words as well, because a help text translated in part would pass the check
    // above.
    for (const char *text : {"Usage", "Options", "Displays"})
        EXPECT_FALSE(help.Output.contains(QLatin1String(text))) << help.Output.toStdString();
}

// The password travels in the environment only, and no message shows it.
TEST(DemoDbCommand, PasswordStaysOutOfItsMessages)
{
    // The real server of the fixture is asked, so the refusal comes from an actual login attempt.
    const znmtest::PgServer server = znmtest::FixturePgServer();
    // User name and password are the same text, so one search covers both: the message may show
    // neither.
    const Outcome run =
        DemoDb({QStringLiteral("--driver"), QStringLiteral("PG"), QStringLiteral("--database"),
                QStringLiteral("demo"), QStringLiteral("--server"), server.Host,
                QStringLiteral("--port"), QString::number(server.Port), QStringLiteral("--user"),
                QStringLiteral("usuario_inexistente")},
               QStringLiteral("usuario_inexistente"));
    EXPECT_EQ(run.Status, 1);
    // Empty output would pass the next check without proving anything, so there must be a message.
    EXPECT_FALSE(run.Output.isEmpty());
    EXPECT_FALSE(run.Output.contains(QStringLiteral("usuario_inexistente")))
        << run.Output.toStdString();
}

} // namespace
