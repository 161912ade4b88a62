/*
 * Checks how GenerarRMT hands out the next number for a table: it takes the higher of the counter
 * kept in GN_CORMT and the highest number stored in the table itself, adds one, and stores the
 * result as the new counter. The tests fill both tables, make the call and compare the number
 * returned as well as the counter rows left behind. A statement log on the library's connection
 * shows which SQL ran, and also serves to make a chosen statement fail. Table and column names
 * become part of the SQL text, so names that are not identifiers have to be refused before
 * anything runs.
 */
#include "tests/library/records/RecordsFixture.h"

#include "host/data/SDatabase.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Exception.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using recordstest::CounterRow;
using recordstest::RecordsTest;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own to be instantiated
// with.
class TableCountersTest : public RecordsTest
{
};

// Number goes into the RMT_FLAG column, the one the scan takes its maximum from.
struct FlagRow
{
    int Company, Number;
};

// One call with the state before and after it. Company is a Variant because callers may pass it as
// a 16-bit number, a 32-bit number or a text.
struct CounterCase
{
    const char *Name;
    std::vector<CounterRow> Before; // GN_CORMT before the call
    std::vector<FlagRow> Flags;     // GN_DLOGF rows written without the counter
    rtl::Variant Company;
    QString Table;
    int Expected;
    std::vector<CounterRow> After; // GN_CORMT after the call
};

// In upper case because a new counter row stores its name that way, whatever the spelling of the
// request.
const QString Flags = QStringLiteral("GN_DLOGF");

// Counter rows by company and the bytes of the name, whatever the server's
// collation.
std::vector<CounterRow> ByteOrder(std::vector<CounterRow> rows)
{
    // Company and name together identify a counter row, so the value plays no part in the order.
    // QString compares by character code, which puts GN_DLOGF before gn_dlogf.
    std::sort(rows.begin(), rows.end(), [](const CounterRow &a, const CounterRow &b) {
        return std::pair(a.Company, a.Table) < std::pair(b.Company, b.Table);
    });
    return rows;
}

// The number is the higher of counter and stored rows, plus one: a counter of 10 with rows 3 and
// 15 gives 16, and with a single row 7 it gives 11. Only rows of the same company count, so a row
// 9 of company 2 leaves company 1 starting at 1.
std::vector<CounterCase> CounterCases()
{
    // A null counter counts as no counter, not as 0: beside a row of -5 the next number is -4,
    // where a 0 would have given 1. Two rows whose names differ only in case both match the
    // request, so both move from 10 to 11. The text 12 picks company 12 and leaves company 1 at
    // 50.
    return {
        {"NoCounterAndNoRowsOfTheCompany",
         {},
         {{2, 9}},
         int16_t(1),
         QStringLiteral("gn_dlogf"),
         1,
         {{1, Flags, 1}}},
        {"CounterAheadOfTheRows",
         {{1, Flags, 10}},
         {{1, 7}},
         int16_t(1),
         Flags,
         11,
         {{1, Flags, 11}}},
        {"RowsAheadOfTheCounter",
         {{1, Flags, 10}},
         {{1, 3}, {1, 15}},
         int16_t(1),
         Flags,
         16,
         {{1, Flags, 16}}},
        {"CounterEqualToTheRows",
         {{1, Flags, 10}},
         {{1, 10}},
         int16_t(1),
         Flags,
         11,
         {{1, Flags, 11}}},
        {"LowerCaseNameFindsTheCounter",
         {{1, Flags, 10}},
         {},
         int16_t(1),
         QStringLiteral("gn_dlogf"),
         11,
         {{1, Flags, 11}}},
        {"CompanyGivenAsText",
         {{1, Flags, 50}, {12, Flags, 4}},
         {{1, 60}},
         QStringLiteral("12"),
         Flags,
         5,
         {{1, Flags, 50}, {12, Flags, 5}}},
        {"NullCounterAdvancedInPlace",
         {{1, Flags, std::nullopt}},
         {{1, 7}},
         int16_t(1),
         Flags,
         8,
         {{1, Flags, 8}}},
        {"NullCounterAndNegativeRows",
         {{1, Flags, std::nullopt}},
         {{1, -5}},
         int16_t(1),
         Flags,
         -4,
         {{1, Flags, -4}}},
        {"TwoRowsDifferingInCaseAdvancedTogether",
         {{1, Flags, 10}, {1, QStringLiteral("gn_dlogf"), 10}},
         {{1, 3}},
         int16_t(1),
         Flags,
         11,
         {{1, Flags, 11}, {1, QStringLiteral("gn_dlogf"), 11}}},
        {"NoCounterButRowsOfTheCompany",
         {{1, QStringLiteral("NM_PREPA"), 40}},
         {{1, 5}, {2, 9}},
         int32_t(1),
         Flags,
         6,
         {{1, Flags, 6}, {1, QStringLiteral("NM_PREPA"), 40}}},
    };
}

TEST_P(TableCountersTest, HandsOutOneMoreThanCounterAndStoredRows)
{
    for (const CounterCase &c : CounterCases()) {
        SCOPED_TRACE(c.Name);
        // All cases share one database, so what the previous one left has to go first.
        Exec(QStringLiteral("DELETE FROM GN_CORMT"));
        Exec(QStringLiteral("DELETE FROM GN_DLOGF"));
        for (const CounterRow &row : c.Before)
            InsertCounter(row.Company, row.Table, row.Value);
        for (const FlagRow &row : c.Flags)
            InsertFlagRow(row.Company, row.Number);

        EXPECT_EQ(Lib().GenerarRMT(Request(c.Company, c.Table)), c.Expected);
        // Both sides are sorted by the same rule, since a case with two rows could otherwise fail
        // on the server's order alone.
        EXPECT_EQ(ByteOrder(Counters()), ByteOrder(c.After));
    }
}

// The texts of the suite's statements, with what the locking adds.
TEST_P(TableCountersTest, RunsTheSuiteStatementsInOneTransaction)
{
    // UPPER on both sides lets a request in lower case find the row. On PostgreSQL the expected
    // text also ends in FOR UPDATE, which locks the row until the transaction ends; SQLite has no
    // such clause.
    const QString read = QStringLiteral(
        " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = "
        "UPPER (:P_NOM_TABL)) ");
    // MAX over no rows is null, which is how a company without stored rows shows up here.
    const QString scan = QStringLiteral(
        " SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = :P_COD_EMPR) ");
    // If another connection has put in the same company and table in the meantime, ON CONFLICT
    // makes this insert do nothing instead of failing.
    const QString insert =
        QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), "
                       ":P_RMT_MAXI) ON CONFLICT (COD_EMPR, NOM_TABL) DO NOTHING ");
    const QString update = QStringLiteral(
        " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER "
        "(NOM_TABL) = UPPER (:P_NOM_TABL)) ");
    // Each engine first tries the one statement that does all three; it
    // changes nothing when there is no counter row yet.
    const QString advancePg = QStringLiteral(
        " UPDATE GN_CORMT SET RMT_MAXI = GREATEST (GN_CORMT.RMT_MAXI, S.SECUENCIAL) + 1  FROM "
        "(SELECT COALESCE (MAX (RMT_FLAG), 0)::BIGINT AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR "
        "= :P_COD_EMPR)) S  WHERE (GN_CORMT.COD_EMPR = :P_COD_EMPR) AND  (UPPER "
        "(GN_CORMT.NOM_TABL) = UPPER (:P_NOM_TABL)) AND  (GREATEST (GN_CORMT.RMT_MAXI, "
        "S.SECUENCIAL) < 2147483647) AND  ((SELECT COUNT (*) FROM GN_CORMT C WHERE (C.COD_EMPR = "
        ":P_COD_EMPR) AND (UPPER (C.NOM_TABL) = UPPER (:P_NOM_TABL))) = 1)  RETURNING "
        "GN_CORMT.RMT_MAXI ");
    // MAX with two arguments gives null in SQLite when either is null, so the counter is wrapped
    // in COALESCE; GREATEST in PostgreSQL skips nulls by itself. Both forms change nothing when
    // the number would pass 2147483647 or when the name does not match exactly one counter row.
    const QString advanceSqlite = QStringLiteral(
        " UPDATE GN_CORMT SET RMT_MAXI = MAX (COALESCE (GN_CORMT.RMT_MAXI, S.SECUENCIAL), "
        "S.SECUENCIAL) + 1  FROM (SELECT COALESCE (MAX (RMT_FLAG), 0) AS SECUENCIAL  FROM GN_DLOGF "
        "WHERE (COD_EMPR = :P_COD_EMPR)) S  WHERE (GN_CORMT.COD_EMPR = :P_COD_EMPR) AND  (UPPER "
        "(GN_CORMT.NOM_TABL) = UPPER (:P_NOM_TABL)) AND  (MAX (COALESCE (GN_CORMT.RMT_MAXI, "
        "S.SECUENCIAL), S.SECUENCIAL) < 2147483647) AND  ((SELECT COUNT (*) FROM GN_CORMT C WHERE "
        "(C.COD_EMPR = :P_COD_EMPR) AND (UPPER (C.NOM_TABL) = UPPER (:P_NOM_TABL))) = 1)  "
        "RETURNING GN_CORMT.RMT_MAXI ");
    const bool pg = Engine() == data::Engine::PG;
    const QString advance = pg ? advancePg : advanceSqlite;

    QStringList texts;
    LibDatabase().SetStatementLog([&](const host::LoggedStatement &s) { texts << s.Text; });
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(7), Flags)), 1);
    // Company 7 has neither a counter nor rows. The single statement finds nothing to change, so
    // the call goes on to read the counter, scan the table and insert the first row with 1.
    EXPECT_EQ(texts, QStringList({advance, pg ? read + QStringLiteral("FOR UPDATE ") : read, scan,
                                  insert}));
    EXPECT_FALSE(LibDatabase().InTransaction());

    texts.clear();
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(7), Flags)), 2);
    // Now the row exists, and one statement reads, scans and updates it, so the others are not
    // needed.
    EXPECT_EQ(texts, QStringList({advance}));
    EXPECT_FALSE(LibDatabase().InTransaction());
}

TEST_P(TableCountersTest, RefusesNamesThatAreNotIdentifiers)
{
    // The counter is there so that a refusal that moved it all the same would be noticed.
    InsertCounter(1, Flags, 10);
    int statements = 0;
    LibDatabase().SetStatementLog([&](const host::LoggedStatement &) { ++statements; });
    // In each row either the table or the column is wrong, never both. A statement cannot take a
    // name as a parameter, so the check on its form is what keeps other SQL out. A reserved word,
    // an unclosed quote, an empty quoted name and a qualifier with nothing after it are refused as
    // well.
    const struct
    {
        QString Table, Column;
    } cases[] = {
        {QStringLiteral("GN_DLOGF; DELETE FROM GN_CORMT"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("GN_DLOGF--"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("GN DLOGF"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("1GN_DLOGF"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("GN_DLOG\u212A"), QStringLiteral("RMT_FLAG")}, // the Kelvin sign
        {QStringLiteral("nomina."), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("nomina .GN_DLOGF"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("\"GN_DLOGF"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("\"\""), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("'GN_DLOGF'"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("(SELECT 1)"), QStringLiteral("RMT_FLAG")},
        {QStringLiteral("SELECT"), QStringLiteral("RMT_FLAG")},
        {QString(), QStringLiteral("RMT_FLAG")},
        {Flags, QStringLiteral("RMT_FLAG) AS SECUENCIAL FROM GN_CORMT --")},
        {Flags, QStringLiteral("MAX(RMT_FLAG)")},
        {Flags, QStringLiteral("9RMT")},
    };
    for (const auto &c : cases) {
        // When the table is the good one, the column is the name at fault, and the message has to
        // quote that name in full.
        const QString refused = c.Table == Flags ? c.Column : c.Table;
        SCOPED_TRACE(refused.toStdString());
        try {
            Lib().GenerarRMT(Request(int16_t(1), c.Table, c.Column));
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("'") + refused + QStringLiteral("'")))
                << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("identificador válido"))) << e.what();
        }
    }
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(Counters(), std::vector<CounterRow>({{1, Flags, 10}}));
}

// Qualified and quoted names reach the scan as written. The counter row is
// keyed by the name as given (upper-cased), so each spelling has its own
// counter, and each still starts above the rows stored in the table.
TEST_P(TableCountersTest, AcceptsQualifiedAndQuotedNames)
{
    // Stored without a counter, so the first request under any spelling must give 8.
    InsertFlagRow(1, 7);
    // The schema where each engine puts a table created without one.
    const QString schema =
        Engine() == data::Engine::PG ? QStringLiteral("public") : QStringLiteral("main");
    const QString qualified = schema + QStringLiteral(".gn_dlogf");
    // PostgreSQL turns unquoted names into lower case but takes quoted ones as they stand, so the
    // quoted form has to be in lower case to find the table.
    const QString quoted = QStringLiteral("\"") + schema + QStringLiteral("\".\"gn_dlogf\"");
    // The scan of each call, whichever statement carries it.
    QStringList scans;
    LibDatabase().SetStatementLog([&](const host::LoggedStatement &s) {
        // The single statement and the separate scan both carry this alias, so either one is
        // caught.
        if (s.Text.contains(QStringLiteral("AS SECUENCIAL")))
            scans << s.Text;
    });
    // Looks at the last scan only and then empties the list, so that each check sees just the call
    // made before it.
    const auto scanned = [&](const QString &column, const QString &table) {
        const bool found = !scans.isEmpty() &&
                           scans.last().contains(QStringLiteral("MAX (") + column + u')') &&
                           scans.last().contains(QStringLiteral(" FROM ") + table +
                                                 QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR)"));
        scans.clear();
        return found;
    };
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), qualified)), 8);
    EXPECT_TRUE(scanned(QStringLiteral("RMT_FLAG"), qualified));
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), qualified, QStringLiteral("\"rmt_flag\""))), 9);
    EXPECT_TRUE(scanned(QStringLiteral("\"rmt_flag\""), qualified));
    // The quoted spelling has no counter yet, so it starts again from the stored row 7 and gives
    // 8, although the qualified spelling is already at 9.
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), quoted)), 8);
    EXPECT_TRUE(scanned(QStringLiteral("RMT_FLAG"), quoted));
    EXPECT_EQ(ByteOrder(Counters()),
              ByteOrder({{1, quoted.toUpper(), 8}, {1, qualified.toUpper(), 9}}));
}

TEST_P(TableCountersTest, RefusesWhatCannotBeNumbered)
{
    // 40000 is above 32767, the highest 16-bit number, and a 32-bit Variant must not be cut down
    // to fit. The text in the next line is no number at all. Both fail before a counter row is
    // created.
    EXPECT_THROW(Lib().GenerarRMT(Request(int32_t(40000), Flags)), rtl::EVariantError);
    EXPECT_THROW(Lib().GenerarRMT(Request(QStringLiteral("doce"), Flags)), rtl::EVariantError);
    EXPECT_TRUE(Counters().empty());

    // The next number would not fit in 32 bits.
    InsertCounter(1, Flags, 2147483647);
    // The counter is already at the highest 32-bit value. The call must fail instead of wrapping
    // round to a negative number, and must close its own transaction.
    EXPECT_THROW(Lib().GenerarRMT(Request(int16_t(1), Flags)), rtl::EDatabaseError);
    EXPECT_FALSE(LibDatabase().InTransaction());
    EXPECT_EQ(Counters(), std::vector<CounterRow>({{1, Flags, 2147483647}}));
}

// Each statement of a call fails in turn: the counter stays as it was, no
// transaction is left open and the next call hands out the right number.
TEST_P(TableCountersTest, FailingStatementLeavesTheCounterAsItWas)
{
    // Two starting points, to go through both ways of the call: without a counter row the stored 7
    // leads to 8 by way of an insert, and with the counter at 10 the result is 11.
    const struct
    {
        const char *Name;
        std::vector<CounterRow> Before;
        int Expected;
    } setups[] = {
        {"FirstInsert", {}, 8},
        {"Update", {{1, Flags, 10}}, 11},
    };
    for (const auto &setup : setups) {
        // Until a call runs all its statements without reaching the failing one.
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(std::string(setup.Name) + " statement " + std::to_string(failing));
            Exec(QStringLiteral("DELETE FROM GN_CORMT"));
            Exec(QStringLiteral("DELETE FROM GN_DLOGF"));
            for (const CounterRow &row : setup.Before)
                InsertCounter(row.Company, row.Table, row.Value);
            InsertFlagRow(1, 7);

            int statement = 0;
            LibDatabase().SetStatementLog([&](const host::LoggedStatement &) {
                // Counts from 1 again in each attempt, so the same position fails however many
                // statements earlier calls ran.
                if (++statement == failing)
                    throw rtl::EDatabaseError(QStringLiteral("falla inyectada"));
            });
            try {
                const int32_t n = Lib().GenerarRMT(Request(int16_t(1), Flags));
                EXPECT_EQ(n, setup.Expected);
                // Success at the first attempt would mean that the callback never threw and
                // nothing was tested.
                EXPECT_GT(failing, 1);
                LibDatabase().SetStatementLog({});
                break;
            } catch (const rtl::EDatabaseError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("falla inyectada"));
            }
            EXPECT_FALSE(LibDatabase().InTransaction());
            EXPECT_EQ(Counters(), setup.Before);

            LibDatabase().SetStatementLog({});
            // The same request without the callback, on the state the failure left behind: nothing
            // of the failed attempt may shift the number.
            EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), Flags)), setup.Expected);
            // Ends the test if the call keeps failing, since the loop has no other limit.
            ASSERT_LT(failing, 10);
        }
    }
}

TEST_P(TableCountersTest, DatabaseErrorPassesThroughUnchanged)
{
    InsertCounter(1, Flags, 10);
    // Both names have the form of an identifier, so they pass the check and fail only in the
    // database. The error must arrive with the database layer's own type.
    EXPECT_THROW(Lib().GenerarRMT(Request(int16_t(1), Flags, QStringLiteral("NO_EXISTE"))),
                 data::ESqlError);
    EXPECT_THROW(Lib().GenerarRMT(Request(int16_t(1), QStringLiteral("GN_NOHAY"))),
                 data::ESqlError);
    EXPECT_FALSE(LibDatabase().InTransaction());
    EXPECT_EQ(Counters(), std::vector<CounterRow>({{1, Flags, 10}}));
    // The connection can still be used after the two errors, and neither of them used up a number.
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), Flags)), 11);
}

TEST_P(TableCountersTest, JoinsTheTransactionTheCallerHasOpen)
{
    // Opened on the library's own connection, so GenerarRMT finds a transaction already running.
    LibDatabase().StartTransaction();
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), Flags)), 1);
    EXPECT_EQ(Lib().GenerarRMT(Request(int16_t(1), Flags)), 2);
    // Only a call that started the transaction itself may end it. The second call sees the first
    // one's counter although nothing is committed yet.
    EXPECT_TRUE(LibDatabase().InTransaction());
    LibDatabase().Rollback();
    // The counter row goes with the rollback, so a caller who rolls back has to drop the numbers
    // it was given: they will be handed out again.
    EXPECT_TRUE(Counters().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, TableCountersTest, testing::ValuesIn(recordstest::Engines()),
                         znmtest::EngineName);

} // namespace
