/*
 * Checks how named markers in SQL text become parameters and how those parameters hold their
 * values. Parsing replaces each marker with a question mark and reports the names, from which a
 * parameter list can be built and then searched by name or position. Single parameters are then
 * tested for how setting a value affects their declared type, and whole lists for independent
 * copies and for passing values by name.
 */
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using namespace data;
using rtl::Variant;

TEST(DataParamsParse, FindsMarkersInStatementOrder)
{
    // Names holds each parameter once in its first spelling, while Occurrences has an entry for
    // each question mark in the text. For ":X ... :Y ... :x" that is two names but three
    // occurrences, X, Y and x, so the third mark takes the value of X again. Colons in literals,
    // quoted names, comments and "::" casts are left as they are.
    const struct
    {
        const char *name;
        const char *sql;
        QStringList names;
        QStringList occurrences;
        const char *text;
    } rows[] = {
        {"the count statement",
         "SELECT COUNT(COD_EMPR) AS CONTEO FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR\n"
         "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) AND RMT_THRD = :PIN_RMT_THRD",
         {"PSM_COD_EMPR", "PST_COD_USUA", "PIN_RMT_THRD"},
         {"PSM_COD_EMPR", "PST_COD_USUA", "PIN_RMT_THRD"},
         "SELECT COUNT(COD_EMPR) AS CONTEO FROM GN_DLOGE WHERE COD_EMPR = ?\n"
         "  AND UPPER(RTRIM(COD_USUA)) = UPPER(?) AND RMT_THRD = ?"},
        {"a repeated name is one parameter",
         "UPDATE T SET A = :X WHERE B = :Y OR C = :x",
         {"X", "Y"},
         {"X", "Y", "x"},
         "UPDATE T SET A = ? WHERE B = ? OR C = ?"},
        {"quoted literals, casts and comments hold none",
         "SELECT ':NO', \"col:NO\", x::int, '10:30' -- :NO\n/* :NO */ FROM T WHERE A=:SI",
         {"SI"},
         {"SI"},
         "SELECT ':NO', \"col:NO\", x::int, '10:30' -- :NO\n/* :NO */ FROM T WHERE A=?"},
        {"a doubled quote stays inside its literal",
         "SELECT 'it''s :NO' FROM T WHERE A = :P1",
         {"P1"},
         {"P1"},
         "SELECT 'it''s :NO' FROM T WHERE A = ?"},
        {"a colon without a name",
         "SELECT a : b, :=, : FROM T",
         {},
         {},
         "SELECT a : b, :=, : FROM T"},
        {"an unclosed literal runs to the end", "SELECT ':A FROM T", {}, {}, "SELECT ':A FROM T"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const TParsedSql parsed = TParams::ParseSqlText(QString::fromUtf8(row.sql));
        EXPECT_EQ(parsed.Names, row.names);
        EXPECT_EQ(parsed.Occurrences, row.occurrences);
        EXPECT_EQ(parsed.Text, QString::fromUtf8(row.text));
    }
}

TEST(DataParams, ParseSqlCreatesInputParamsFoundByNameOrPosition)
{
    TParams params;
    // Is there to be replaced: parsing with true as the second argument rebuilds the list, so OLD
    // can no longer be found afterwards.
    params.CreateParam(ftString, QStringLiteral("OLD"), ptInput);
    const QString text =
        params.ParseSQL(QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE UPPER (COD_PROG) = "
                                       "UPPER (:PSTCODPROG) AND X = :P2"),
                        true);
    EXPECT_TRUE(text.endsWith(QStringLiteral("UPPER (?) AND X = ?")));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(0)->Name(), QStringLiteral("PSTCODPROG"));
    EXPECT_EQ(params.Items(0)->ParamType(), ptInput);
    // The SQL text says nothing about types, so a parsed parameter stays untyped and null until it
    // is given a value.
    EXPECT_EQ(params.Items(0)->DataType(), ftUnknown);
    EXPECT_TRUE(params.Items(0)->IsNull());
    EXPECT_EQ(params.ParamByName(QStringLiteral("pstcodprog")), params.Items(0));
    EXPECT_EQ(params[1], params.FindParam(QStringLiteral("P2")));
    // FindParam answers a missing name with a null pointer, while ParamByName throws; callers of
    // the first must check the result.
    EXPECT_EQ(params.FindParam(QStringLiteral("OLD")), nullptr);

    try {
        params.ParamByName(QStringLiteral("PST_COD_USUA"));
        FAIL();
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parámetro 'PST_COD_USUA' no encontrado"));
    }
    EXPECT_THROW(params.Items(2), rtl::EIndexError);
    EXPECT_THROW(params.Items(-1), rtl::EIndexError);
}

TEST(DataParams, TypedSettersDeclareTheirType)
{
    // Starts with a type that none of the setters declares, so each row has to change it. The same
    // parameter goes through all rows, which shows that a setter also replaces the type left by
    // the one before.
    TParam p(QStringLiteral("P"), ftWord, ptInput);
    const struct
    {
        const char *name;
        // Wraps one setter call, so that the loop can run different setters with different
        // argument types.
        std::function<void(TParam &)> set;
        TFieldType type;
        rtl::VarType kind;
    } rows[] = {
        {"string", [](TParam &x) { x.SetAsString(QStringLiteral("7")); }, ftString,
         rtl::VarType::String},
        {"16-bit", [](TParam &x) { x.SetAsSmallInt(int16_t(4464)); }, ftSmallint,
         rtl::VarType::Int16},
        {"32-bit", [](TParam &x) { x.SetAsInteger(70000); }, ftInteger, rtl::VarType::Int32},
        {"double", [](TParam &x) { x.SetAsFloat(2.5); }, ftFloat, rtl::VarType::Double},
        {"date", [](TParam &x) { x.SetAsDate(45000); }, ftDate, rtl::VarType::Date},
        {"date-time", [](TParam &x) { x.SetAsDateTime(45000.5); }, ftDateTime, rtl::VarType::Date},
        {"Boolean", [](TParam &x) { x.SetAsBoolean(true); }, ftBoolean, rtl::VarType::Boolean},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.set(p);
        // Date and date-time values share one variant kind, so only the declared type tells those
        // two rows apart.
        EXPECT_EQ(p.DataType(), row.type);
        EXPECT_EQ(p.Value().Type(), row.kind);
        EXPECT_FALSE(p.IsNull());
    }

    // A fixed-width text parameter stays one.
    TParam fixed(QStringLiteral("F"), ftFixedChar, ptInput);
    // SetAsString would otherwise declare ftString, as the first row above shows.
    fixed.SetAsString(QStringLiteral("A"));
    EXPECT_EQ(fixed.DataType(), ftFixedChar);

    // After Clear the typed getters give an empty text, zero or false instead of throwing.
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.AsString(), QString());
    EXPECT_EQ(p.AsInteger(), 0);
    EXPECT_EQ(p.AsFloat(), 0.0);
    EXPECT_FALSE(p.AsBoolean());
}

TEST(DataParams, SetValueKeepsTheVariantAndDeclaresATypeOnlyWhenNone)
{
    TParam declared(QStringLiteral("A"), ftInteger, ptInput);
    // Unlike the typed setters, SetValue leaves a declared type alone and does not convert: the
    // parameter stays ftInteger while holding a Boolean.
    declared.SetValue(true);
    EXPECT_EQ(declared.DataType(), ftInteger);
    EXPECT_EQ(declared.Value().Type(), rtl::VarType::Boolean);

    // Unsigned values get a signed type wide enough for them: 8 bits fit in ftSmallint, but 16
    // bits reach 65535, above its limit of 32767, and need ftInteger. Null gives no hint of a
    // type, so the parameter stays untyped.
    const struct
    {
        Variant value;
        TFieldType type;
    } rows[] = {
        {Variant(int16_t(1)), ftSmallint},
        {Variant(uint8_t(1)), ftSmallint},
        {Variant(1), ftInteger},
        {Variant(uint16_t(1)), ftInteger},
        {Variant(1LL), ftLargeint},
        {Variant(1.5), ftFloat},
        {Variant(true), ftBoolean},
        {Variant("x"), ftString},
        {Variant::FromDate(1), ftDateTime},
        {Variant::FromCurrency(10000), ftBCD},
        {Variant::Null(), ftUnknown},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(rtl::VarTypeName(row.value.Type()).toStdString());
        // A new parameter for each row, because the type declared by the first value would stay
        // for the following ones.
        TParam p(QStringLiteral("P"), ftUnknown, ptInput);
        p.SetValue(row.value);
        EXPECT_EQ(p.DataType(), row.type);
        EXPECT_EQ(p.Value().Type(), row.value.Type());
    }
}

TEST(DataParams, CopiesAreDeepAndAssignValuesMatchesByName)
{
    TParams a;
    a.CreateParam(ftInteger, QStringLiteral("X"), ptInput)->SetAsInteger(1);
    a.CreateParam(ftString, QStringLiteral("Y"), ptInput);
    // The copy gets its own parameters; if it shared them, setting 2 below would change the 1 in
    // the source too.
    TParams b = a;
    b.Items(0)->SetAsInteger(2);
    EXPECT_EQ(a.Items(0)->AsInteger(), 1);
    EXPECT_EQ(b.Items(0)->AsInteger(), 2);

    TParams target;
    target.CreateParam(ftUnknown, QStringLiteral("y"), ptInput);
    target.CreateParam(ftUnknown, QStringLiteral("Z"), ptInput)->SetAsInteger(9);
    b.Items(1)->SetAsString(QStringLiteral("hola"));
    // Matches names whatever their case, so "y" takes the value of Y and, having no type yet,
    // becomes ftString. Z has no counterpart in the source and keeps its 9, and the source's X,
    // which the target lacks, causes no error.
    target.AssignValues(b);
    EXPECT_EQ(target.Items(0)->AsString(), QStringLiteral("hola"));
    EXPECT_EQ(target.Items(0)->DataType(), ftString);
    EXPECT_EQ(target.Items(1)->AsInteger(), 9);
}
