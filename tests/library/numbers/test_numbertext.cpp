/*
 * Checks how GnNumbers turns numbers into text, fits texts to a width, recognises numbers and
 * dates, and intersects ranges. Each test walks a table of rows, and a trace names the row that
 * failed. Separators come from the current format settings, which the fixture fixes to the decimal
 * point before each test. Tests that depend on them put other settings on top for a limited scope,
 * so the same rows can be run under point, comma and tilde.
 */
#include "library/numbers/GnNumbers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using G = GnNumbers;
using rtl::FormatSettings;
using rtl::ScopedFormatSettings;
using rtl::Variant;

// The tests rely on these settings having a decimal point, a grouping comma and dates with the day
// first.
FormatSettings PointSettings()
{
    return FormatSettings::Invariant();
}

// Both separators have to change together; otherwise the comma would stand for decimals and
// grouping at once.
FormatSettings CommaSettings()
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// Odd separators prove that a character comes from the settings.
FormatSettings TildeSettings()
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DecimalSeparator = u'~';
    fs.ThousandSeparator = u'\'';
    return fs;
}

// The name is used in traces only, to tell which settings a failing row ran under.
struct NamedSettings
{
    const char *name;
    FormatSettings settings;
};

// The order matters: one test below picks the first two entries by index and leaves out the tilde.
const NamedSettings kAllSettings[] = {
    {"point", PointSettings()}, {"comma", CommaSettings()}, {"tilde", TildeSettings()}};

// Every test starts from fixed settings, whatever the process locale.
class NumberText : public ::testing::Test
{
protected:
    // As a member it is set before the test body and outlives any settings the body puts on top,
    // so these are undone in reverse order.
    ScopedFormatSettings m_pinned{PointSettings()};
};

// The value is printed with the pattern and the text is read back as a number. Halves go away from
// zero in decimal terms: 2.675 gives 2.68 and -2.5 gives -3. An exponent pattern rounds the
// leading digits, so 12350 is printed as 1.24E+04 and returns 12400.
TEST_F(NumberText, FormatearFloatRoundsToThePatternsDecimals)
{
    struct Row
    {
        const char *pattern;
        long double value;
        long double expected;
    };
    const Row rows[] = {
        {"0.00", 2.3456L, 2.35L},   {"0.00", 2.675L, 2.68L},
        {"0.00", 1.005L, 1.01L},    {"0.00", 999.995L, 1000.0L},
        {"0.000", 1.0005L, 1.001L}, {"0", 2.5L, 3.0L},
        {"0", -2.5L, -3.0L},        {"0.00", -2.675L, -2.68L},
        {"#.##", 0.5L, 0.5L},       {"0.00E+00", 12350.0L, 12400.0L},
    };
    for (const NamedSettings &s : kAllSettings) {
        ScopedFormatSettings scoped(s.settings);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(s.name) + " " + row.pattern + " " +
                         std::to_string(double(row.value)));
            // The comparison is exact. The settings must not change the result, because printing
            // and reading use the same separator.
            EXPECT_EQ(G::FormatearFloat(QString::fromLatin1(row.pattern), row.value), row.expected);
        }
    }
}

// Printing succeeds for these patterns; it is the reading that fails, so a pattern is usable here
// only if its text is a plain number.
TEST_F(NumberText, FormatearFloatFailsWhenTheTextDoesNotReadBack)
{
    struct Row
    {
        const char *pattern;
        long double value;
    };
    const Row rows[] = {
        {"#,##0.00", 1234.5L}, // 1,234.50: grouping is refused by the reading
        {"0.00 'Bs'", 2.5L},   // quoted text
        {"#", 0.0L},           // nothing printed
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_THROW(G::FormatearFloat(QString::fromLatin1(row.pattern), row.value),
                     rtl::EConvertError);
    }
}

// A value that converts is printed with the pattern; otherwise the default is printed with the
// same pattern, so 98765.432 becomes "98.765,43". Null takes the default, but an unassigned value
// converts to 0 and ignores its default of 99. Under comma settings "1234.5" is not a number, so 5
// is used.
TEST_F(NumberText, FormatFloatDefFallsBackToDefaultWhenNotANumber)
{
    ScopedFormatSettings comma(CommaSettings());
    const QString pattern = QStringLiteral("#,##0.00");
    struct Row
    {
        const char *name;
        Variant value;
        long double fallback;
        const char *expected;
    };
    const Row rows[] = {
        {"text with decimal comma", Variant("1234,5"), 0.0L, "1.234,50"},
        {"double", Variant(1234.5), 0.0L, "1.234,50"},
        {"integer", Variant(int32_t(1234567)), 0.0L, "1.234.567,00"},
        {"text with blanks", Variant("  -7,125 "), 0.0L, "-7,13"},
        {"null", Variant::Null(), 0.0L, "0,00"},
        {"null, other default", Variant::Null(), 98765.432L, "98.765,43"},
        {"text abc", Variant("abc"), -1.0L, "-1,00"},
        {"text with point under comma", Variant("1234.5"), 5.0L, "5,00"},
        {"empty converts to 0", Variant(), 99.0L, "0,00"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(G::FormatFloatDef(pattern, row.value, row.fallback),
                  QString::fromUtf8(row.expected));
    }
}

// At most 15 significant digits are written, which turns 0.1 + 0.2 into "0.3". A whole number of
// 15 digits is still written out, while 1e15 changes to "1E15".
TEST_F(NumberText, FStFormatearFlotanteWritesADecimalPoint)
{
    struct Row
    {
        long double value;
        const char *expected;
    };
    const Row rows[] = {
        {0.000001L, "1E-6"},  {2.5L, "2.5"},   {1234.5L, "1234.5"},
        {-0.75L, "-0.75"},    {100.0L, "100"}, {1.0L / 3.0L, "0.333333333333333"},
        {0.1L + 0.2L, "0.3"}, {1e15L, "1E15"}, {123456789012345.0L, "123456789012345"},
    };
    // The tilde settings are left out because the expected texts have a point, which that
    // separator does not become.
    for (const NamedSettings &s : {kAllSettings[0], kAllSettings[1]}) {
        ScopedFormatSettings scoped(s.settings);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(s.name) + " " + row.expected);
            EXPECT_EQ(G::FStFormatearFlotante(row.value), QString::fromLatin1(row.expected));
        }
    }
    // Only a comma becomes a point: another regional separator stays.
    ScopedFormatSettings tilde(TildeSettings());
    EXPECT_EQ(G::FStFormatearFlotante(2.5L), QStringLiteral("2~5"));
}

TEST_F(NumberText, FormatearNumero)
{
    struct Row
    {
        long double value;
        const char *separator;
        int16_t decimals;
        const char *expected;
    };
    const Row rows[] = {
        {1234.56L, ".", 2, "1234.56"},
        {1234.05L, ".", 2, "1234.05"},
        {7.0L, ".", 2, "7.00"},
        {1.999L, ".", 2, "2.00"},
        {1234.5L, "", 2, "123450"},
        {1234.56L, ".", 0, "1235."},
        {0.0L, ".", 2, "0.00"},
        {0.001L, ".", 3, "0.001"},
        {1234.5L, ".", 4, "1234.5000"},
        {1234.56L, ",", 2, "1234,56"},
        {1234.56L, " y ", 2, "1234 y 56"},
        {1234567890123.45L, ".", 2, "1234567890123.45"},
        // Halves go away from zero, carrying into the whole part.
        {2.675L, ".", 2, "2.68"},
        {1.005L, ".", 2, "1.01"},
        {0.125L, ".", 2, "0.13"},
        {999.995L, ".", 2, "1000.00"},
        {0.5L, ".", 0, "1."},
        // A negative amount: the minus sign before the text of its magnitude;
        // an amount that rounds to zero has no sign.
        {-1234.56L, ".", 2, "-1234.56"},
        {-2.675L, ".", 2, "-2.68"},
        {-0.05L, ".", 2, "-0.05"},
        {-0.001L, ".", 2, "0.00"},
        // A negative count of decimals counts as none.
        {1234.56L, ".", -1, "1235."},
    };
    // The separator is the argument, never the regional one.
    for (const NamedSettings &s : kAllSettings) {
        ScopedFormatSettings scoped(s.settings);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(s.name) + " " + row.expected);
            EXPECT_EQ(
                G::FormatearNumero(row.value, QString::fromLatin1(row.separator), row.decimals),
                QString::fromLatin1(row.expected));
        }
    }
}

// A short text is filled: 'D' puts it at the right, 'I' at the left. A long text is cut: 'D' drops
// the right end, so "abcd" at 2 gives "ab", and 'I' drops the left end, giving "cd". Any other
// letter gives an empty text, but only if it is needed: "abc" at 3 passes with 'X' for both. A
// negative length gives an empty text.
TEST_F(NumberText, CorregirLongitud)
{
    struct Row
    {
        int16_t length;
        const char *text;
        // These are the arguments in the order of the call: the side to cut, the fill character
        // and the side to justify to.
        char cut, fill, justify;
        const char *expected;
    };
    const Row rows[] = {
        {5, "abc", 'D', '*', 'D', "**abc"}, {5, "abc", 'D', '*', 'I', "abc**"},
        {2, "abcd", 'D', '*', 'D', "ab"},   {2, "abcd", 'I', '*', 'D', "cd"},
        {2, "abcd", 'X', '*', 'D', ""},     {3, "abc", 'X', '*', 'X', "abc"},
        {5, "abc", 'D', '*', 'X', ""},      {2, "abcd", 'd', '*', 'D', ""}, // only capitals count
        {5, "abc", 'D', '*', 'i', ""},      {-1, "abc", 'D', '*', 'D', ""},
        {-1, "", 'D', '*', 'D', ""},        {0, "abc", 'I', '*', 'D', ""},
        {3, "", 'D', '0', 'D', "000"},      {0, "", 'X', '*', 'X', ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.length) + " " + row.text + " " + row.cut + row.justify);
        EXPECT_EQ(G::CorregirLongitud(row.length, QString::fromLatin1(row.text), QChar(row.cut),
                                      QChar(row.fill), QChar(row.justify)),
                  QString::fromLatin1(row.expected));
    }
}

// The question is whether the value converts to a finite number. An unassigned value does, as 0,
// but null, empty and blank texts do not. Grouped digits, "INF" and "1e400", which exceeds the
// double range, are refused too.
TEST_F(NumberText, EsNumero)
{
    struct Row
    {
        const char *name;
        Variant value;
        bool expected;
    };
    const Row rows[] = {
        {"integer 7", Variant(int32_t(7)), true},
        {"text 0012", Variant("0012"), true},
        {"empty", Variant(), true},
        {"null", Variant::Null(), false},
        {"text 12abc", Variant("12abc"), false},
        {"empty text", Variant(""), false},
        {"blank text", Variant("   "), false},
        {"text with blanks and exponent", Variant(" -1.5e3 "), true},
        {"text with grouping", Variant("1,234.5"), false},
        {"text with comma under point", Variant("1,5"), false},
        {"text INF", Variant("INF"), false},
        {"double", Variant(2.5), true},
        {"currency", Variant::FromCurrency(12345), true},
        {"date", Variant::FromDate(45000.25), true},
        {"Boolean", Variant(true), true},
        {"array", Variant(QList<Variant>{Variant(1), Variant(2)}), false},
        {"beyond the double range", Variant("1e400"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(G::EsNumero(row.value), row.expected);
    }
    // With the comma as decimal separator the answers for "1,5" and "1.5" are reversed, so texts
    // are judged by the current settings.
    ScopedFormatSettings comma(CommaSettings());
    EXPECT_TRUE(G::EsNumero(Variant("1,5")));
    EXPECT_FALSE(G::EsNumero(Variant("1.5")));
}

// A number counts as a date because it can be read as a count of days. A text must name a real
// date with the day first: "25/12/2023" passes, while "31/02/2023" has the right form but no such
// day exists.
TEST_F(NumberText, EsFecha)
{
    struct Row
    {
        const char *name;
        Variant value;
        bool expected;
    };
    const Row rows[] = {
        {"day count", Variant(45000.5), true},
        {"integer day count", Variant(int32_t(2)), true},
        {"date", Variant::FromDate(45000.25), true},
        {"date text", Variant("25/12/2023"), true},
        {"date and time text", Variant("25/12/2023 10:30"), true},
        {"impossible date", Variant("31/02/2023"), false},
        {"text abc", Variant("abc"), false},
        {"empty text", Variant(""), false},
        {"null", Variant::Null(), false},
        {"array", Variant(QList<Variant>{Variant(1)}), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(G::EsFecha(row.value), row.expected);
    }
}

// The result runs from the larger left end to the smaller right end: 1 to 10 and 5 to 20 give 5 to
// 10. Ends belong to their ranges, so ranges that touch at 5 give 5 to 5. If the larger left end
// lies beyond the smaller right end, both results are null. Ends of different kinds are compared
// as numbers, the text "12" included.
TEST_F(NumberText, IntersecRangNum)
{
    struct Row
    {
        const char *name;
        Variant l1, r1, l2, r2;
        std::optional<std::pair<double, double>> expected; // none: (null, null)
    };
    const Row rows[] = {
        {"overlap", Variant(1), Variant(10), Variant(5), Variant(20), {{5, 10}}},
        {"overlap, ranges swapped", Variant(5), Variant(20), Variant(1), Variant(10), {{5, 10}}},
        {"touching", Variant(1), Variant(5), Variant(5), Variant(9), {{5, 5}}},
        {"one inside the other",
         Variant(0),
         Variant(100),
         Variant(2.5),
         Variant(7.5),
         {{2.5, 7.5}}},
        {"apart", Variant(1), Variant(4), Variant(5), Variant(9), std::nullopt},
        {"apart, ranges swapped", Variant(5), Variant(9), Variant(1), Variant(4), std::nullopt},
        {"mixed kinds compare by value",
         Variant(int16_t(3)),
         Variant("12"),
         Variant(2.5),
         Variant(int64_t(10)),
         {{3, 10}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TArrayVar got = G::IntersecRangNum(row.l1, row.r1, row.l2, row.r2);
        if (!row.expected) {
            EXPECT_TRUE(got[0].IsNull());
            EXPECT_TRUE(got[1].IsNull());
            // Null ends have no number to compare, so the row is finished here.
            continue;
        }
        EXPECT_EQ(got[0].ToDouble(), row.expected->first);
        EXPECT_EQ(got[1].ToDouble(), row.expected->second);
    }
    // On equal ends the second range's own value (and kind) is taken.
    const TArrayVar same =
        G::IntersecRangNum(Variant(int32_t(1)), Variant(int32_t(10)), Variant(1.0), Variant(10.0));
    // The kind is compared because the values alone would be equal whichever range they came from.
    EXPECT_EQ(same[0].Type(), rtl::VarType::Double);
    EXPECT_EQ(same[1].Type(), rtl::VarType::Double);
}

} // namespace
