// Test databases: the content asked for, independent of each other, and
// gone once the test is done with them. The schema test also holds the
// server's table catalogue to the schema scripts.

#include "tests/support/TestDatabase.h"

#include "server/Catalog.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>
#include <stdexcept>

namespace {

using data::Engine;
using znmtest::Content;
using znmtest::TestDatabase;

// A failed query is recorded and gives 0; a check for 0 rows then passes, but the test has already
// failed.
qlonglong Scalar(data::SqlConnection &c, const QString &sql)
{
    QSqlQuery q(c.Database());
    if (!q.exec(sql) || !q.next())
        ADD_FAILURE() << sql.toStdString();
    return q.value(0).toLongLong();
}

// Asks through a connection of its own to postgres, since the database looked for may be gone and
// could not be connected to.
bool PgDatabaseExists(const QString &name)
{
    const znmtest::PgServer server = znmtest::FixturePgServer();
    data::ConnectionParams p;
    p.DriverID = QStringLiteral("PG");
    p.Server = server.Host;
    p.Port = server.Port;
    p.UserName = server.User;
    p.Database = QStringLiteral("postgres");
    data::SqlConnection admin(p);
    QSqlQuery q(admin.Database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"));
    q.addBindValue(name);
    EXPECT_TRUE(q.exec() && q.next());
    return q.value(0).toInt() == 1;
}

class TestDatabaseTest : public testing::TestWithParam<Engine>
{
};

TEST_P(TestDatabaseTest, SchemaHasEveryCatalogueTableWithItsColumnsInOrder)
{
    TestDatabase db(GetParam(), Content::Schema);
    const QSqlDatabase &sql = db.Connection().Database();
    QStringList tables;
    for (const QString &t : sql.tables())
        if (!t.startsWith(QLatin1String("sqlite_"))) // SQLite's own (AUTOINCREMENT)
            tables << t.toUpper();
    // Equal counts here and the contains check below together mean that the database has the
    // catalogue's tables and no others.
    EXPECT_EQ(tables.size(), server::Tables().size());

    for (const server::TableDef &t : server::Tables()) {
        SCOPED_TRACE(t.Name.toStdString());
        ASSERT_TRUE(tables.contains(t.Name.toUpper()));
        // Qt's PostgreSQL driver looks the name up as written: the folded
        // (lower-case) name finds the table.
        const QSqlRecord record = sql.record(t.Name.toLower());
        // ASSERT rather than EXPECT, because the loop indexes t.Columns by the record's field
        // number.
        ASSERT_EQ(record.count(), t.Columns.size());
        for (int i = 0; i < record.count(); ++i)
            EXPECT_EQ(record.fieldName(i).toUpper(), t.Columns[i].Name.toUpper()) << i;
        EXPECT_EQ(Scalar(db.Connection(), QStringLiteral("SELECT COUNT(*) FROM ") + t.Name), 0);
    }
}

TEST_P(TestDatabaseTest, EmptyHasNoTables)
{
    TestDatabase db(GetParam(), Content::Empty);
    EXPECT_TRUE(db.Connection().Database().tables().isEmpty());
}

TEST_P(TestDatabaseTest, DemoHasTheMastersAndABudgetInEveryBudgetTable)
{
    TestDatabase db(GetParam(), Content::Demo);
    data::SqlConnection &c = db.Connection();
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 2);
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = "
                                       "'ZNMPRGSE'")),
              1);
    // Every budget table must hold rows for the same key (1, 2026, 1); a table listed without demo
    // rows fails here by name.
    for (const QString &table : server::BudgetTableNames())
        EXPECT_GT(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND "
                                           "ANO_PRES = 2026 AND SEC_PRES = 1")
                                .arg(table)),
                  0)
            << table.toStdString();

    QSqlQuery logo(c.Database());
    ASSERT_TRUE(logo.exec(QStringLiteral("SELECT BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR")));
    // These are the eight bytes that every PNG file starts with, so the column must come back as
    // unchanged binary. The count of 2 checked above keeps an empty table from passing unnoticed.
    while (logo.next())
        EXPECT_TRUE(logo.value(0).toByteArray().startsWith("\x89PNG\r\n\x1a\n"));
}

TEST_P(TestDatabaseTest, DatabasesAreIndependentAndRemovedAfterUse)
{
    // Kept outside the block: both databases are removed at its end, and the name is needed
    // afterwards to look for the first one.
    QString firstName;
    {
        TestDatabase first(GetParam(), Content::Demo);
        TestDatabase second(GetParam(), Content::Demo);
        firstName = first.Params().Database;
        EXPECT_NE(firstName, second.Params().Database);
        // Declared after the databases and so destroyed before their connections close, as Qt
        // expects of queries.
        QSqlQuery q(first.Connection().Database());
        // On PostgreSQL both databases are copies of one template, and deleting from one must
        // leave the other's rows in place.
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM NM_PREIN")));
        EXPECT_EQ(Scalar(first.Connection(), QStringLiteral("SELECT COUNT(*) FROM NM_PREIN")), 0);
        EXPECT_GT(Scalar(second.Connection(), QStringLiteral("SELECT COUNT(*) FROM NM_PREIN")), 0);
    }
    if (GetParam() == Engine::SQLite)
        EXPECT_FALSE(QFile::exists(firstName));
    else
        EXPECT_FALSE(PgDatabaseExists(firstName));
}

INSTANTIATE_TEST_SUITE_P(Engines, TestDatabaseTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

// A server that is not where the configuration says fails the test that
// wants it; nothing falls back to skipping.
TEST(TestDatabasePg, UnreachableServerThrows)
{
    const char *keys[] = {"ZNM_PG_HOST", "ZNM_PG_PORT", "ZNM_PG_USER"};
    // An empty optional marks a variable that was unset, so that it is unset again at the end
    // rather than set to an empty text; FixturePgServer reads these variables for later tests in
    // the same process.
    QList<std::optional<QByteArray>> saved;
    for (const char *key : keys)
        saved << (qEnvironmentVariableIsSet(key) ? std::optional(qgetenv(key)) : std::nullopt);
    // To libpq a host that starts with a slash is a socket directory, so the attempt fails locally
    // without waiting for a network. A set host also keeps FixturePgServer from reading the
    // cluster file.
    qputenv("ZNM_PG_HOST", "/nonexistent/znm-socket");
    qputenv("ZNM_PG_PORT", "5999");
    qputenv("ZNM_PG_USER", "znm");

    // The constructor turns an rtl::Exception into std::runtime_error. EXPECT_THROW does not
    // return from the test when it fails, so the variables are restored either way.
    EXPECT_THROW(TestDatabase(Engine::PG, Content::Schema), std::runtime_error);

    for (int i = 0; i < 3; ++i)
        if (saved[i])
            qputenv(keys[i], *saved[i]);
        else
            qunsetenv(keys[i]);
}

} // namespace
