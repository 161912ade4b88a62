// The catalogue is the one source of the schema: what each engine creates
// is generated from it, column by column, so a change there is a change in
// both databases.

#include "tests/support/TestDatabase.h"

#include "server/Catalog.h"
#include "server/Schema.h"

#include <QSqlQuery>

namespace {

using data::Engine;
using znmtest::Content;
using znmtest::TestDatabase;

// A column's type as the database declares it: SQLite keeps the declared
// text, PostgreSQL is asked through its information schema.
QString DeclaredType(TestDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q(db.Connection().Database());
    if (db.Engine() == Engine::SQLite) {
        q.prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"));
        q.addBindValue(table);
        q.addBindValue(column);
    } else {
        // The information schema uses long type names and keeps lengths in separate columns; the
        // CASE rebuilds the spelling that Expected gives, such as character varying with length 61
        // into VARCHAR(61). Types without a length, such as smallint, text or bytea, only need
        // capitals.
        q.prepare(QStringLiteral(
            "SELECT CASE data_type"
            "  WHEN 'character varying' THEN 'VARCHAR(' || character_maximum_length || ')'"
            "  WHEN 'character' THEN 'CHAR(' || character_maximum_length || ')'"
            "  WHEN 'numeric' THEN 'NUMERIC(' || numeric_precision || ',' || numeric_scale || ')'"
            "  WHEN 'timestamp without time zone' THEN 'TIMESTAMP'"
            "  ELSE upper(data_type) END"
            " FROM information_schema.columns WHERE table_name = ? AND column_name = ?"));
        // PostgreSQL folds unquoted identifiers to lower case, so GN_PROGR is listed as gn_progr.
        q.addBindValue(table.toLower());
        q.addBindValue(column.toLower());
    }
    EXPECT_TRUE(q.exec());
    // A column that does not exist gives a null string, which equals none of the types in
    // Expected, so a missing column fails the comparison.
    return q.next() ? q.value(0).toString() : QString();
}

// The type a catalogue column should have on the database, with its size or its precision and
// scale filled in: a float with precision 15 and scale 2 gives NUMERIC(15,2). Only blobs differ
// between the engines.
QString Expected(Engine engine, const server::ColumnDef &c)
{
    switch (c.Type) {
    case data::ftSmallint:
        return QStringLiteral("SMALLINT");
    case data::ftInteger:
        return QStringLiteral("INTEGER");
    case data::ftString:
        return QStringLiteral("VARCHAR(%1)").arg(c.Size);
    case data::ftFixedChar:
        return QStringLiteral("CHAR(%1)").arg(c.Size);
    case data::ftFloat:
        return QStringLiteral("NUMERIC(%1,%2)").arg(c.Precision).arg(c.Scale);
    case data::ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case data::ftMemo:
        return QStringLiteral("TEXT");
    case data::ftBlob:
        return engine == Engine::PG ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    default:
        // No database declares this type, so a catalogue type without a case above fails the test
        // instead of passing unnoticed.
        return QStringLiteral("?");
    }
}

class SchemaTest : public testing::TestWithParam<Engine>
{
};

TEST_P(SchemaTest, EveryColumnHasTheCatalogueTypeOnTheDatabase)
{
    TestDatabase db(GetParam(), Content::Schema);
    // EXPECT and not ASSERT, so one run reports every column that differs, each named as
    // table.column.
    for (const server::TableDef &t : server::Tables())
        for (const server::ColumnDef &c : t.Columns)
            EXPECT_EQ(DeclaredType(db, t.Name, c.Name), Expected(GetParam(), c))
                << t.Name.toStdString() << "." << c.Name.toStdString();
}

TEST_P(SchemaTest, AChangedCatalogueChangesWhatTheEngineCreates)
{
    // A copy, so the edits below do not reach the catalogue that other tests read.
    QList<server::TableDef> tables = server::Tables();
    server::TableDef *programs = nullptr;
    // The reference matters: programs must point into the copied list for the edits to count, and
    // it stays valid because nothing is added to tables afterwards.
    for (server::TableDef &t : tables)
        if (t.Name == QLatin1String("GN_PROGR"))
            programs = &t;
    ASSERT_NE(programs, nullptr);
    for (server::ColumnDef &c : programs->Columns)
        if (c.Name == QLatin1String("NOM_PROG"))
            c.Size = 61;
    programs->Columns << server::ColumnDef{QStringLiteral("OBS_PROG"), data::ftString, 12, false};

    // The database starts without tables, so what DeclaredType finds comes from the edited list
    // alone.
    TestDatabase db(GetParam(), Content::Empty);
    server::CreateSchema(db.Connection(), tables);
    EXPECT_EQ(DeclaredType(db, QStringLiteral("GN_PROGR"), QStringLiteral("NOM_PROG")),
              QStringLiteral("VARCHAR(61)"));
    EXPECT_EQ(DeclaredType(db, QStringLiteral("GN_PROGR"), QStringLiteral("OBS_PROG")),
              QStringLiteral("VARCHAR(12)"));
    // The script for administrators says the same.
    EXPECT_TRUE(server::SchemaText(GetParam(), tables)
                    .contains(QLatin1String("NOM_PROG VARCHAR(61) NOT NULL")));
    // The comma right after the type shows that no NOT NULL follows it: the false in the added
    // ColumnDef makes the column optional, unlike NOM_PROG.
    EXPECT_TRUE(
        server::SchemaText(GetParam(), tables).contains(QLatin1String("OBS_PROG VARCHAR(12),")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

// The generated key of the error log: the row key on SQLite, with the
// log's own key kept unique beside it; an identity inside the primary key
// on PostgreSQL.
TEST(SchemaText, TheGeneratedColumnFollowsEachEngine)
{
    // A list of one table, so the first statement is the one that creates it. Only text is
    // compared; no database is opened. value(0) gives an empty string if there are no statements,
    // so the checks would fail without a crash.
    const QList<server::TableDef> log{*server::FindTable(QStringLiteral("GN_DLOGE"))};
    const QString sqlite = server::CreateStatements(Engine::SQLite, log).value(0);
    // SQLite allows AUTOINCREMENT only on a single INTEGER PRIMARY KEY column, so the six-column
    // key has to become a UNIQUE constraint there.
    EXPECT_TRUE(
        sqlite.contains(QLatin1String("RMT_ERRO INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")));
    EXPECT_TRUE(sqlite.contains(QLatin1String("CONSTRAINT UQ_GN_DLOGE UNIQUE (COD_EMPR, RMT_LOGP, "
                                              "COD_USUA, COD_PROG, RMT_ERRO, RMT_THRD)")));
    const QString pg = server::CreateStatements(Engine::PG, log).value(0);
    // BY DEFAULT lets an INSERT supply its own RMT_ERRO, which ALWAYS would reject unless
    // overridden.
    EXPECT_TRUE(
        pg.contains(QLatin1String("RMT_ERRO INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL")));
    EXPECT_TRUE(pg.contains(QLatin1String("CONSTRAINT PK_GN_DLOGE PRIMARY KEY (COD_EMPR, RMT_LOGP, "
                                          "COD_USUA, COD_PROG, RMT_ERRO, RMT_THRD)")));
}

} // namespace
