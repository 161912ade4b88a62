/*
 * Tests host::SQuery on the fixture's engines, from statement text to parameters, result fields,
 * row counts and logging. The path is the same in most tests: SetSQL collects the named
 * parameters, the test gives them values, Open or ExecSQL runs the statement through the
 * SDatabase, and fields or row counts are read back. SetUp supplies two GN_DLOGE rows and a log of
 * the statements that db runs.
 */
#include "DbFixture.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using hostdata_test::DbTest;

class SQueryTest : public DbTest
{
protected:
    host::SDatabase db;
    QList<host::LoggedStatement> log;

    // Extends the fixture's own SetUp, which has to run first. Both rows belong to company 7; row
    // 41 has the text 'primera' and a time with milliseconds, row 42 has no text. The counts, the
    // order and the null checks in the tests rest on these values.
    void SetUp() override
    {
        DbTest::SetUp();
        db.SetParams(Params());
        db.SetStatementLog([this](const host::LoggedStatement &s) { log << s; });
        Exec(QStringLiteral(
            "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
            "COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
            "('padm', '2013-03-05T10:20:30.125', 'A', 7, 41, 'PADM', 'ZNMPRGSE', "
            "'2013-03-05T00:00:00.000', 1, 'primera')"));
        Exec(QStringLiteral(
            "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
            "COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
            "('padm', '2013-03-06T08:00:00.000', 'A', 7, 42, 'PADM', 'ZNMPRGSE', "
            "'2013-03-06T00:00:00.000', 1, NULL)"));
    }
};

TEST_P(SQueryTest, OpenBindsByNameAndTypesTheFieldsFromTheResult)
{
    host::SQuery q; // no owner: freed by its creator
    q.setObjectName(QStringLiteral("QryGnDlogeCount"));
    q.SetConnection(&db);
    q.SetSQL({QStringLiteral("SELECT COD_EMPR, RMT_LOGP, COD_USUA, ACT_USUA, FEC_PROC, ACT_HORA,"),
              QStringLiteral("       TXT_ERRO, RMT_ERRO"), QStringLiteral("  FROM GN_DLOGE"),
              QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR"),
              QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
              QStringLiteral("   AND RMT_LOGP >= :PIN_RMT_LOGP AND RMT_LOGP >= :PIN_RMT_LOGP"),
              QStringLiteral(" ORDER BY RMT_LOGP")});
    // PIN_RMT_LOGP appears twice in the text but is one parameter, and its single value serves
    // both places.
    ASSERT_EQ(q.Params().Count(), 3);
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(7);
    // Parameter names are found whatever their case. The value is in lower case too, and matches
    // the stored 'PADM' through UPPER in the statement.
    q.ParamByName(QStringLiteral("pst_cod_usua"))->SetAsString(QStringLiteral("padm"));
    q.ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(41);
    q.Open();

    ASSERT_EQ(q.RecordCount(), 2);
    struct Expected
    {
        const char *field;
        data::TFieldType type;
        int size;
    };
    // Only the short text columns carry a size; numbers, dates and memos report 0. RMT_ERRO was
    // given no value by the inserts, so its type cannot come from the data.
    const Expected types[] = {{"COD_EMPR", data::ftSmallint, 0},  {"RMT_LOGP", data::ftInteger, 0},
                              {"COD_USUA", data::ftFixedChar, 8}, {"ACT_USUA", data::ftString, 8},
                              {"FEC_PROC", data::ftDateTime, 0},  {"TXT_ERRO", data::ftMemo, 0},
                              {"RMT_ERRO", data::ftInteger, 0}};
    for (const Expected &e : types) {
        SCOPED_TRACE(e.field);
        const data::TField *f = q.FieldByName(QString::fromLatin1(e.field));
        EXPECT_EQ(f->DataType(), e.type) << data::FieldTypeName(f->DataType()).toStdString();
        EXPECT_EQ(f->Size(), e.size);
    }

    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("RMT_LOGP"))->AsInteger(), 41);
    // Trimmed because a fixed-length column may come back padded with blanks.
    EXPECT_EQ(q.FieldByName(QStringLiteral("COD_USUA"))->AsString().trimmed(),
              QStringLiteral("PADM"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ACT_HORA"))->AsDateTime(),
              rtl::ComposeDateTime(rtl::EncodeDate(2013, 3, 5), rtl::EncodeTime(10, 20, 30, 125)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("TXT_ERRO"))->AsString(), QStringLiteral("primera"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("RMT_LOGP"))->AsInteger(), 42);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("TXT_ERRO"))->IsNull());
    // Eof turns true only when a move goes past the last record, so two records need this second
    // Next.
    q.Next();
    EXPECT_TRUE(q.Eof());

    // The log shows the statement with its markers and the values by name.
    ASSERT_FALSE(log.isEmpty());
    const host::LoggedStatement &s = log.last();
    EXPECT_TRUE(s.Text.contains(QStringLiteral(":PSM_COD_EMPR")));
    // One entry per parameter, in the order of their first appearance, so the repeated
    // PIN_RMT_LOGP is listed once.
    ASSERT_EQ(s.Values.size(), 3);
    EXPECT_EQ(s.Values[0].first, QStringLiteral("PSM_COD_EMPR"));
    EXPECT_EQ(s.Values[0].second, rtl::Variant(7));
    EXPECT_EQ(s.Values[1].second, rtl::Variant(QStringLiteral("padm")));

    // Default fields go with Close; a new statement brings its own.
    q.Close();
    EXPECT_EQ(q.FieldCount(), 0);
}

TEST_P(SQueryTest, ExpressionColumnsAreTypedFromTheirValues)
{
    host::SQuery q;
    q.SetConnection(&db);
    // Aggregates have no table column to take a type from. MAX skips the null of row 42 and
    // returns 'primera'.
    q.SetSQL({QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO, MAX(TXT_ERRO) AS ULTIMO"),
              QStringLiteral("  FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(7);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CONTEO"))->AsInteger(), 2);
    EXPECT_TRUE(data::IsTextType(q.FieldByName(QStringLiteral("ULTIMO"))->DataType()));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ULTIMO"))->AsString(), QStringLiteral("primera"));
}

TEST_P(SQueryTest, ChangingTheStatementRebuildsParamsKeepingTypesOfKnownNames)
{
    host::SQuery q;
    q.SetConnection(&db);
    q.SetSQL({QStringLiteral("SELECT * FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(7);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);

    q.ClearSQL();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Params().Count(), 0);
    q.AddSQL(QStringLiteral("SELECT * FROM GN_DLOGE"));
    q.AddSQL(QStringLiteral(" WHERE RMT_LOGP = :PIN_RMT_LOGP AND COD_EMPR = :psm_cod_empr"));
    ASSERT_EQ(q.Params().Count(), 2);
    // Parameters follow the order of the new text, so PIN_RMT_LOGP now comes first; as a new name
    // it has no type until a value is set.
    EXPECT_EQ(q.Params().Items(0)->Name(), QStringLiteral("PIN_RMT_LOGP"));
    EXPECT_EQ(q.Params().Items(0)->DataType(), data::ftUnknown);

    q.SetSQL({QStringLiteral("SELECT * FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(7);
    // The text is split at its line breaks, and the final break adds no empty third line.
    // PSM_COD_EMPR is in the old and the new statement, so it keeps both its type and its value of
    // 7.
    q.SetText(QStringLiteral("SELECT * FROM GN_DLOGE\r\nWHERE COD_EMPR = :PSM_COD_EMPR\r\n"));
    EXPECT_EQ(q.SQL().size(), 2);
    EXPECT_EQ(q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->DataType(), data::ftSmallint);
    EXPECT_EQ(q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsInteger(), 7);
    // Rebuilding also drops parameters that the new statement no longer names.
    EXPECT_THROW(q.ParamByName(QStringLiteral("PIN_RMT_LOGP")), rtl::EDatabaseError);
}

TEST_P(SQueryTest, DeclaredFieldsTakeTheirColumnsAndSurviveClose)
{
    host::SQuery q;
    q.SetConnection(&db);
    // Fields declared before Open limit the result: SELECT * returns more columns, but only these
    // two become fields, and Close keeps them, unlike default ones.
    q.AddField(QStringLiteral("RMT_LOGP"), data::ftInteger);
    q.AddField(QStringLiteral("TXT_ERRO"), data::ftMemo);
    q.SetSQL({QStringLiteral("SELECT * FROM GN_DLOGE ORDER BY RMT_LOGP")});
    q.Open();
    EXPECT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("TXT_ERRO"))->AsString(), QStringLiteral("primera"));
    q.Close();
    EXPECT_EQ(q.FieldCount(), 2);

    // A declared field without its column stops Open with an error naming that field, and the
    // query stays closed.
    q.SetSQL({QStringLiteral("SELECT RMT_LOGP FROM GN_DLOGE")});
    try {
        q.Open();
        FAIL() << "opened without TXT_ERRO";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TXT_ERRO"))) << e.what();
    }
    EXPECT_FALSE(q.Active());
}

TEST_P(SQueryTest, ExecSqlCountsRowsAndFailuresNameStatementAndDriverText)
{
    host::SQuery q;
    q.setObjectName(QStringLiteral("QryUpdGnDloge"));
    q.SetConnection(&db);
    q.SetSQL({QStringLiteral(" UPDATE GN_DLOGE SET "),
              QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "),
              QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ")});
    q.ParamByName(QStringLiteral("PST_TXT_ERRO"))->SetAsString(QStringLiteral("segunda"));
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(7);
    // -1 stands for not run yet, which differs from a run that changed no rows.
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ExecSQL();
    // Both rows have company 7 and count, although row 42 has no earlier text to add to.
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 41")),
              QStringLiteral("primera\r\nsegunda"));

    q.SetSQL({QStringLiteral("UPDATE GN_NOTAB SET X = :PIN_X")});
    // An unusual number, so that finding it in the message can only mean that debug mode added the
    // parameter's value.
    q.ParamByName(QStringLiteral("PIN_X"))->SetAsInteger(31337);
    q.SetDebugMode(true);
    try {
        q.ExecSQL();
        FAIL() << "no error";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("QryUpdGnDloge"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("GN_NOTAB"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("31337"))) << e.what();
    }

    // A DELETE returns no result set, so Open has no records to offer and must raise.
    q.SetSQL({QStringLiteral("DELETE FROM GN_DLOGE")});
    EXPECT_THROW(q.Open(), rtl::EDatabaseError);
    // Has no connection assigned, so there is nothing to open it on.
    host::SQuery orphan;
    orphan.SetSQL({QStringLiteral("SELECT 1 AS A")});
    EXPECT_THROW(orphan.Open(), rtl::EDatabaseError);
}

// Global because a Qt message handler is a plain function pointer and cannot carry a capture.
QStringList gCategoryLines;

// Keeps only the SQL category, so other Qt messages during the test do not upset the count.
void CaptureSqlCategory(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "znm.sql") == 0)
        gCategoryLines << message;
}

TEST_P(SQueryTest, SLogSqlWritesTheQuerysStatementsToTheLoggingCategory)
{
    host::SQuery q;
    q.SetConnection(&db);
    q.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_DLOGE WHERE RMT_LOGP = :PIN_RMT_LOGP")});
    q.ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(41);
    gCategoryLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureSqlCategory);
    // Runs with logging still off and must write nothing; only the second Open, after SetSLogSQL,
    // gives the single line expected.
    q.Open();
    q.Close();
    q.SetSLogSQL(true);
    q.Open();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would leave
    // the capture installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(gCategoryLines.size(), 1);
    EXPECT_TRUE(gCategoryLines[0].contains(QStringLiteral("FROM GN_DLOGE")));
    EXPECT_TRUE(gCategoryLines[0].contains(QStringLiteral("PIN_RMT_LOGP=41")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SQueryTest, ::testing::ValuesIn(hostdata_test::Engines()),
                         znmtest::EngineName);

} // namespace
