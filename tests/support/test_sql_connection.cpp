// Connections by driver id, the functions registered on SQLite, checked
// statements and the transaction scope, on both engines.

#include "tests/support/TestDatabase.h"

#include "platform/data/SqlConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

using data::Engine;
using znmtest::Content;
using znmtest::TestDatabase;

// A failed query is recorded by the EXPECT and then reads as 0, so a test that expects 0 rows
// still fails.
qlonglong Count(data::SqlConnection &c, const QString &table)
{
    QSqlQuery q(c.Database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next());
    return q.value(0).toLongLong();
}

void InsertCountry(data::SqlConnection &c, int code)
{
    QSqlQuery q = data::PrepareChecked(
        c.Database(),
        QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais, act_usua, act_hora, act_esta) "
                       "VALUES (?, 'PRUEBA', 'TEST', '2026-01-05T10:00:00.000', 'A')"),
        QStringLiteral("Alta de país"));
    q.addBindValue(code);
    data::ExecChecked(q, QStringLiteral("Alta de país"));
}

// MSSQL and ORA are recognised ids without a driver, while DB2 is not recognised at all. Each case
// has its own message, compared by its start so that more text may follow.
TEST(SqlConnectionDriver, IdsWithoutADriverHereAreRefusedByName)
{
    struct Row
    {
        const char *id;
        const char *expected;
    } rows[] = {
        {"MSSQL", "No hay un controlador de base de datos para el tipo \"MSSQL\""},
        {"ORA", "No hay un controlador de base de datos para el tipo \"ORA\""},
        {"DB2", "Tipo de base de datos desconocido: \"DB2\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        data::ConnectionParams p;
        p.DriverID = QString::fromLatin1(row.id);
        p.Database = QStringLiteral("x");
        try {
            data::SqlConnection c(p);
            // Not FAIL, which would return from the test: the remaining ids are still tried.
            ADD_FAILURE() << "connected";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(row.expected)))
                << e.Message().toStdString();
        }
    }
    EXPECT_EQ(data::EngineOf(QStringLiteral("sqlite")), Engine::SQLite);
    EXPECT_EQ(data::EngineOf(QStringLiteral("PG")), Engine::PG);
}

// Opening a SQLite database never creates it: a mistyped path is refused
// by name and leaves no file behind. Paths with characters that a URI
// would read otherwise open like any other.
TEST(SqlConnectionSqlite, AMissingFileIsRefusedAndNotCreatedUnlessAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read as a URI, the second name would end before the # as "año 2026 ", and a %20 would become
    // a space. The exists checks below use the full name and so notice a file made under another
    // one.
    for (const char *name : {"nomina.db", "año 2026 #1?%20.db"}) {
        SCOPED_TRACE(name);
        data::ConnectionParams p;
        p.DriverID = QStringLiteral("SQLite");
        p.Database = QDir(dir.path()).filePath(QString::fromUtf8(name));
        try {
            data::SqlConnection c(p);
            ADD_FAILURE() << "opened";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No existe la base de datos ") + p.Database);
        }
        EXPECT_FALSE(QFile::exists(p.Database));

        {
            // The block closes the creating connection, so the next one finds an existing file and
            // needs no CreateIfMissing.
            data::SqlConnection created(p, data::OpenMode::CreateIfMissing);
        }
        ASSERT_TRUE(QFile::exists(p.Database));
        data::SqlConnection opened(p);
        QSqlQuery q(opened.Database());
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (X INTEGER)")));
    }
    // The name :memory: stands for no file, so the check for a missing file must not refuse it,
    // even in the default mode.
    data::ConnectionParams memory;
    memory.DriverID = QStringLiteral("SQLite");
    memory.Database = QStringLiteral(":memory:");
    // The braces matter: written as a statement with parentheses, SqlConnection(memory) would
    // declare a new variable named memory instead of connecting with this one.
    EXPECT_NO_THROW(data::SqlConnection{memory});
}

TEST(SqlConnectionPg, FailedConnectionNeverShowsThePassword)
{
    const znmtest::PgServer server = znmtest::FixturePgServer();
    data::ConnectionParams p;
    p.DriverID = QStringLiteral("PG");
    p.Server = server.Host;
    p.Port = server.Port;
    p.UserName = server.User;
    // The server names the missing database in its answer, so a password
    // equal to it would show unless the text is cleaned.
    p.Database = QStringLiteral("clave_secreta_123");
    p.Password = QStringLiteral("clave_secreta_123");
    try {
        data::SqlConnection c(p);
        FAIL() << "connected";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_FALSE(e.Message().contains(p.Password)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se pudo conectar")))
            << e.Message().toStdString();
    }
}

// Each TEST_P of this suite runs once per engine and makes its own database, so rows do not carry
// over from one test to the next.
class SqlConnectionTest : public testing::TestWithParam<Engine>
{
};

TEST_P(SqlConnectionTest, ChrGivesTheCharacterOfACode)
{
    TestDatabase db(GetParam(), Content::Empty);
    QSqlQuery q(db.Connection().Database());
    // CHR is built into PostgreSQL but has to be registered on a SQLite connection. 241 is the
    // Unicode code of ñ, which on PostgreSQL relies on the test database being created with UTF8
    // encoding.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT 'a' || CHR(13)||CHR(10) || 'b', CHR(241), "
                                      "CHR(NULL)")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ñ"));
    EXPECT_TRUE(q.value(2).isNull());
}

TEST_P(SqlConnectionTest, UpperCaseNamesReachTheTables)
{
    TestDatabase db(GetParam(), Content::Schema);
    InsertCountry(db.Connection(), 169);
    QSqlQuery q(db.Connection().Database());
    // PostgreSQL folds unquoted names to lower case and SQLite ignores their case, so this finds
    // gn_paise on both.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = 169")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("PRUEBA"));
}

TEST_P(SqlConnectionTest, ForeignKeysAreEnforced)
{
    TestDatabase db(GetParam(), Content::Schema);
    // A locality of a country that does not exist.
    const QString sql = QStringLiteral(
        "INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio, act_usua, "
        "act_hora, act_esta) VALUES (999, 1, 0, 0, 'X', 'TEST', '2026-01-05T10:00:00.000', 'A')");
    // SQLite by default checks foreign keys only on connections that switch the check on, so this
    // also proves that SqlConnection does so.
    EXPECT_THROW(data::ExecChecked(db.Connection().Database(), sql, QStringLiteral("Alta")),
                 data::ESqlError);
    EXPECT_EQ(Count(db.Connection(), QStringLiteral("gn_divip")), 0);
}

TEST_P(SqlConnectionTest, FailedStatementCarriesOperationDriverTextAndStatement)
{
    TestDatabase db(GetParam(), Content::Schema);
    const QString sql = QStringLiteral("SELECT NO_EXISTE FROM GN_EMPRE");
    try {
        // An unknown column may be refused while preparing or while executing, depending on the
        // driver, so both calls carry the same operation text and sit in one try.
        QSqlQuery q = data::PrepareChecked(db.Connection().Database(), sql,
                                           QStringLiteral("Lectura de empresas"));
        data::ExecChecked(q, QStringLiteral("Lectura de empresas"));
        FAIL() << "the statement ran";
    } catch (const data::ESqlError &e) {
        EXPECT_EQ(e.Operation(), QStringLiteral("Lectura de empresas"));
        // PostgreSQL reports the folded name no_existe, SQLite the name as written, hence the
        // comparison without case.
        EXPECT_TRUE(e.DriverText().contains(QStringLiteral("no_existe"), Qt::CaseInsensitive))
            << e.DriverText().toStdString();
        EXPECT_EQ(e.Statement(), sql);
        EXPECT_EQ(e.Message(), QStringLiteral("Lectura de empresas: ") + e.DriverText() +
                                   QStringLiteral("\nSentencia: ") + sql);
    }
}

// There is no commit call: leaving the scope normally commits, leaving it by an exception rolls
// back. Of the codes 1, 2 and 3, the 2 is lost to the runtime_error and the 3 to the repeated 1
// after it, which leaves {1}.
TEST_P(SqlConnectionTest, TransactionCommitsOnSuccessAndRollsBackOnException)
{
    TestDatabase db(GetParam(), Content::Schema);
    data::SqlConnection &c = db.Connection();
    {
        data::TransactionScope t(c, QStringLiteral("Alta"));
        InsertCountry(c, 1);
    }
    EXPECT_THROW(
        {
            data::TransactionScope t(c, QStringLiteral("Alta"));
            InsertCountry(c, 2);
            throw std::runtime_error("fallo a mitad");
        },
        std::runtime_error);
    // A failing statement inside the scope undoes what came before it.
    EXPECT_THROW(
        {
            data::TransactionScope t(c, QStringLiteral("Alta"));
            InsertCountry(c, 3);
            InsertCountry(c, 1); // duplicate key
        },
        data::ESqlError);

    QSqlQuery q(c.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT cod_pais FROM gn_paise ORDER BY cod_pais")));
    QList<int> codes;
    while (q.next())
        codes << q.value(0).toInt();
    EXPECT_EQ(codes, QList<int>{1});
}

TEST_P(SqlConnectionTest, ConnectionsToOneDatabaseLiveSideBySide)
{
    TestDatabase db(GetParam(), Content::Schema);
    // Declared after db and so closed before it, which leaves no other connection open when the
    // database is removed.
    data::SqlConnection other(db.Params());
    // Qt identifies connections by name, and adding a second one under the same name would replace
    // the first.
    EXPECT_NE(other.Name(), db.Connection().Name());
    InsertCountry(other, 57);
    // The insert ran outside a TransactionScope, so it is committed at once and the second
    // connection sees it.
    EXPECT_EQ(Count(db.Connection(), QStringLiteral("gn_paise")), 1);
}

// The test program runs in a zone other than the server's (TZ is set for
// it), so a shift between client and server time would show.
TEST_P(SqlConnectionTest, LocalDateTimesReadBackUnchanged)
{
    TestDatabase db(GetParam(), Content::Schema);
    data::SqlConnection &c = db.Connection();
    // A local time with 250 milliseconds: losing the fraction on the way would fail the comparison
    // below just as a zone shift would.
    const QDateTime when(QDate(2026, 1, 5), QTime(10, 30, 15, 250));
    QSqlQuery insert = data::PrepareChecked(
        c.Database(),
        QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais, act_usua, act_hora, act_esta) "
                       "VALUES (1, 'X', 'TEST', ?, 'A')"),
        QStringLiteral("Alta"));
    // Bound as a QDateTime, not as text, so the conversion is tested in both directions.
    insert.addBindValue(when);
    data::ExecChecked(insert, QStringLiteral("Alta"));
    QSqlQuery q(c.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT act_hora FROM gn_paise")) && q.next());
    EXPECT_EQ(q.value(0).toDateTime(), when);
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlConnectionTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
