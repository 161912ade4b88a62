/*
 * Checks how long doubles become text, from the rounded decimal digits through the general form to
 * patterns with sections, grouping and exponents. Most cases are table rows, and the general and
 * pattern tables run under point and comma settings to show that separators come from the
 * settings. The suffix of a literal matters: 2.675L and the double 2.675 are different values and
 * round differently. Rounding differs by layer too: digit extraction sends ties to even, while
 * patterns round the resulting digits half up.
 */
#include "platform/rtl/ExactDecimal.h"
#include "platform/rtl/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace rtl;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString; these macros name it when Qt is built inside one and are empty otherwise.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

FormatSettings commaSettings()
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// Expected texts are written with a point; under the comma settings the
// point becomes a comma.
QString withComma(const char *text)
{
    return QString::fromUtf8(text).replace(u'.', u',');
}

} // namespace

// Writes the digits followed by the decimal exponent of the first one: 0.125 cut to two digits
// gives "12e-1", that is 1.2e-1. The length comes from the count, so no terminator is relied on.
std::string digitsText(long double magnitude, int n)
{
    DecimalDigits d;
    ExactDecimalDigits(magnitude, n, d);
    return std::string(d.digits, size_t(d.count)) + "e" + std::to_string(d.exp);
}

// A tie looks at the last digit kept: 0.125 stays at 12 because 2 is even, 0.375 goes up to 38
// because 7 is odd. A carry out of the first digit raises the exponent, so 9.5 at one digit
// becomes 1e1 and not 10e0.
TEST(ExactDecimalDigits, TiesGoToTheEvenDigit)
{
    struct Row
    {
        long double value;
        int n;
        const char *expected;
    } rows[] = {
        {0.125L, 2, "12e-1"},
        {0.375L, 2, "38e-1"},
        {2.5L, 1, "2e0"},
        {9.5L, 1, "1e1"},
        {0.5L, 1, "5e-1"},
        {123456789012345678.5L, 18, "123456789012345678e17"},
        {123456789012345677.5L, 18, "123456789012345678e17"},
        {999999999999999999.0L, 15, "100000000000000e18"},
        {1e-300L, 3, "100e-300"},
        {1e4000L, 2, "10e4000"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(digitsText(r.value, r.n), r.expected);
    }
}

// glibc's printf converts long doubles exactly; the digits must agree with
// it over the whole range of magnitudes.
TEST(ExactDecimalDigits, AgreesWithPrintf)
{
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20130305);
    for (int i = 0; i < 100000; ++i) {
        // Setting the top bit makes the integer use all 64 bits, the full significand of an
        // extended.
        const long double mantissa = (long double)(random() | (uint64_t(1) << 63));
        const int exp2 = int(random() % 240) - 200; // about 1e-80 to 1e11 times 2^64
        const long double value = std::ldexp(mantissa, exp2);
        const int n = i % 2 ? 18 : 15;
        char buf[80];
        std::snprintf(buf, sizeof buf, "%.*Le", n - 1, value);
        const std::string text(buf);
        // The printed form is d.ddd...e+XX with n - 1 digits after the point. Taking character 0
        // and then n - 1 characters from index 2 leaves out the point.
        const std::string digits = text.substr(0, 1) + text.substr(2, size_t(n - 1));
        // The e stands at index n + 1, so the exponent starts at n + 2 (17 for n = 15). Going
        // through an integer drops the plus sign and zero padding: "+05" becomes "5".
        const std::string expected = digits + "e" + std::to_string(std::stoi(text.substr(n + 2)));
        // ASSERT ends the test at the first mismatch instead of reporting up to 100000 of them.
        ASSERT_EQ(digitsText(value, n), expected) << buf;
    }
}

// The form is chosen after rounding to 15 digits: fixed from 0.00001 up to fifteen integer digits,
// scientific outside that range. A negative zero prints without a minus.
TEST(FloatToStrGeneral, FifteenDigitsFixedOrScientific)
{
    struct Row
    {
        long double value;
        const char *expected;
    } rows[] = {
        {0.000001L, "1E-6"},
        {0.00001L, "0.00001"},
        {0.00001234L, "0.00001234"},
        {0.0000099999999999999999L, "0.00001"}, // rounds up into the fixed range
        {2.5L, "2.5"},
        {-2.5L, "-2.5"},
        {1234.5L, "1234.5"},
        {100.0L, "100"},
        {999999999999999.0L, "999999999999999"},
        {999999999999999.5L, "1E15"}, // the tie goes to the even neighbour, a carry
        {1e15L, "1E15"},
        {1e16L, "1E16"},
        {-1.5e20L, "-1.5E20"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {0.1 + 0.2, "0.3"}, // the double 0.30000000000000004
        {0.1L + 0.2L, "0.3"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {-0.0L, "0"},
        {0.0L, "0"},
        {1e4000L, "1E4000"},
        {-1e-4000L, "-1E-4000"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
    };
    const FormatSettings point = FormatSettings::Invariant();
    const FormatSettings comma = commaSettings();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(FloatToStrGeneral(r.value, point), QString::fromUtf8(r.expected));
        // Replacing the point is enough here, because the general form never groups thousands:
        // 1234.5 becomes 1234,5.
        EXPECT_EQ(FloatToStrGeneral(r.value, comma), withComma(r.expected));
    }
}

// The precision also sets where scientific form begins. At 4 digits 123.456 still fits as 123.5,
// but 12345 has five integer digits and turns into 1.234E4, the tie going to the even 4.
TEST(FloatToStrGeneral, LowerPrecisionRoundsTiesToEven)
{
    struct Row
    {
        long double value;
        int precision;
        const char *expected;
    } rows[] = {
        {0.125L, 2, "0.12"},
        {0.375L, 2, "0.38"},
        {2.5L, 1, "2"},
        {3.5L, 1, "4"},
        {123.456L, 4, "123.5"},
        {12345.0L, 4, "1.234E4"},
        {12355.0L, 4, "1.236E4"},
        {1.0L / 3, 99, "0.333333333333333"}, // beyond 15 the general form keeps 15
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(FloatToStrGeneral(r.value, FormatSettings::Invariant(), r.precision),
                  QString::fromUtf8(r.expected));
    }
}

namespace {

struct PatternRow
{
    // In a pattern '.' and ',' are fixed marks whatever the settings; only the output changes with
    // them.
    const char *pattern;
    long double value;
    const char *expected; // with '.' for the decimal point, ',' grouping
};

// Checks each row under the point settings and, with the separators
// swapped, under the comma settings.
void expectPatterns(std::initializer_list<PatternRow> rows)
{
    const FormatSettings point = FormatSettings::Invariant();
    const FormatSettings comma = commaSettings();
    for (const PatternRow &r : rows) {
        SCOPED_TRACE(testing::Message() << r.pattern << " of " << double(r.value));
        const QString pattern = QString::fromUtf8(r.pattern);
        const QString expected = QString::fromUtf8(r.expected);
        EXPECT_EQ(FormatFloat(pattern, r.value, point), expected);
        QString swapped = expected;
        // Both characters are exchanged in one pass, since two replace calls in a row would merge
        // them: "1,234.50" becomes "1.234,50". Literal text is swapped as well, so rows must not
        // expect a point or comma that comes from quoted text.
        for (QChar &c : swapped)
            c = c == u'.' ? u',' : c == u',' ? u'.' : c;
        EXPECT_EQ(FormatFloat(pattern, r.value, comma), swapped);
    }
}

} // namespace

// A '0' pads where the number has no digit, a '#' prints nothing. Placeholders fill from the right
// and surplus digits go in front of the first one, so 12345 in "#-#" gives 1234-5. Halves move
// away from zero: -2.5 gives -3.
TEST(FormatFloat, DigitPlaceholdersAndRounding)
{
    expectPatterns({
        {"0.00", 2.3456L, "2.35"},
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"0", 0.4L, "0"},
        {"0.00", 2.675L, "2.68"}, // 18 digits give 2.675, then half up
        {"0.00", 2.675, "2.67"},  // the double lies below the half
        {"0.00", 999.995, "1000.00"},
        {"0.00", -0.001L, "0.00"}, // rounds to zero: no minus
        {"0.00", 1e-4000L, "0.00"},
        {"#", 0.0L, ""},
        {"#", 7.0L, "7"},
        {"#.##", 0.5L, ".5"},
        {".00", 12.5L, "12.50"},
        {"0.##", 1.0L, "1"},
        {"0.0#", 1.0L, "1.0"},
        {"0.0#", 1.25L, "1.25"},
        {"0000", 12.0L, "0012"},
        {"00", 12345.0L, "12345"}, // more digits than placeholders print in full
        {"00-00", 1234.0L, "12-34"},
        {"#-#", 12345.0L, "1234-5"},
        {"0.00", 123456789012345678.0L, "123456789012345678.00"},
        // The 18-digit step breaks exact ties to even before the pattern rounds.
        {"0", 123456789012345678.5L, "123456789012345678"},
        {"0", 123456789012345677.5L, "123456789012345678"},
        {"0.00", 1234567890123456789.0L, "1.23456789012346E18"}, // too long: general form
        {"0.00", 1e4000L, "1E4000"},
    });
}

// One comma among the digit placeholders turns grouping on for the whole integer part; its
// position does not matter. Padding zeros are grouped too: 12 in "0,000000" gives 0,000,012.
TEST(FormatFloat, ThousandsGroupingComesFromTheSettings)
{
    expectPatterns({
        {"#,##0.00", 1234.5L, "1,234.50"},
        {"#,##0.00", -1234567.891L, "-1,234,567.89"},
        {"#,##0", 999.5L, "1,000"},
        {"#,##0.00", 999.995, "1,000.00"},
        {"#,##0", 12.0L, "12"},
        {"0,000000", 12.0L, "0,000,012"},
        {"#,", 1234.0L, "1,234"},
    });
    // Characters that neither table setting uses show that nothing is limited to '.' and ','.
    FormatSettings odd = FormatSettings::Invariant();
    odd.ThousandSeparator = u'~';
    odd.DecimalSeparator = u'|';
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.5L, odd), u"1~234~567|50");
}

// Sections stand for positive, negative and zero; a negative section replaces the minus, and an
// empty one falls back to the first. With "0;0.00", -0.004 rounds to zero at the two decimals of
// the negative section and so prints through the first as 0, while -0.006 stays negative and
// prints 0.01.
TEST(FormatFloat, Sections)
{
    expectPatterns({
        {"0.00;(0.00)", -1.5L, "(1.50)"},
        {"0.00;(0.00)", 1.5L, "1.50"},
        {"0.00;(0.00)", -0.001L, "0.00"}, // zero after rounding uses the zero rules
        {"0;;", -4.0L, "-4"},
        {"0.00;;\"zero\"", 0.0L, "zero"},
        {"0.00;;\"zero\"", -0.0L, "zero"},
        {"0.00;;\"zero\"", -1.0L, "-1.00"},
        {"0.00;;\"zero\"", -0.001L, "zero"},
        {"0.00;\"neg\";", 0.0L, "0.00"},
        {"0.0' ; 'x;\"neg;\"0", 2.0L, "2.0 ; x"},
        {"0.0' ; 'x;\"neg;\"0", -2.0L, "neg;2"},
        {"0;-0;z;ignored", 0.0L, "z"},
        // The section is chosen after rounding to the decimals of the one
        // the sign selects.
        {"#,##0;(#,##0);\"cero\"", -0.004L, "cero"},
        {"#,##0;(#,##0);\"cero\"", 0.000001L, "cero"},
        {"#,##0;(#,##0);\"cero\"", -0.5L, "(1)"},
        {"0;0.00;\"cero\"", -0.004L, "cero"},
        {"0;0.00", -0.004L, "0"},
        {"0;0.00", -0.006L, "0.01"},
        {"0.00", -0.004L, "0.00"},
    });
}

// When the first section serves a negative value, the minus goes before its literal text, not next
// to the digits. A pattern without placeholders still rounds to a whole number to decide whether
// there is a minus.
TEST(FormatFloat, MinusPrecedesTheWholeFirstSection)
{
    expectPatterns({
        {"$#,##0.00", -1234.5L, "-$1,234.50"},
        {"\"$\"#,##0.00", -1.0L, "-$1.00"},
        {"x0y", -0.5L, "-x1y"},
        {"'Bs '0.00' neto'", -2.5L, "-Bs 2.50 neto"},
        {"\"abc\"", -1.0L, "-abc"},
        {"abc", -0.6L, "-abc"}, // rounds to -1
        {"abc", -0.4L, "abc"},  // rounds to zero: no minus
        {"\"0;x", -5.0L, "-0;x"},
        {"'<'0.0E+00", -1500.0L, "-<1.5E+03"},
        {"#", -3.0L, "-3"},
        {"0;;\"zero\"", -0.4L, "zero"},
    });
}

// The sign after the E decides how positive exponents look: E+ prints the plus, E- leaves it out.
// The zeros behind it set the least number of exponent digits. Integer placeholders shift the
// exponent: 12345 in "00.0E+0" gives 12.3E+3. A carry does too, so 9.6 in "0E+00" gives 1E+01.
TEST(FormatFloat, Scientific)
{
    expectPatterns({
        {"0.###E+00", 1234.5L, "1.235E+03"},
        {"0.###E+00", 0.00012L, "1.2E-04"},
        {"0.###E+00", 0.0L, "0E+00"},
        {"0.00E-0", 1.5e-7L, "1.50E-7"},
        {"0.00e-0", 1.5e7L, "1.50e7"},
        {"00.0E+0", 12345.0L, "12.3E+3"},
        {"0E+00", 9.6L, "1E+01"},
        {"0.0E+000", -2.5e-10L, "-2.5E-010"},
        {"0.0E+0 'kg'", 1500.0L, "1.5E+3 kg"},
        {"0.0E", 1.5L, "1.5E"}, // an E without a sign is text
    });
}

// An empty pattern, or one whose sections are all empty, gives the general form. NaN and the
// infinities skip the pattern altogether, so -INF keeps its minus even where a negative section
// exists.
TEST(FormatFloat, TextGeneralFormAndOddPatterns)
{
    expectPatterns({
        {"", 1234.5L, "1234.5"},
        {";;;;", -5.0L, "-5"},
        {";;", 0.0L, "0"},
        {"0 kg", 5.0L, "5 kg"},
        {"'00", 5.0L, "00"}, // an unclosed quote runs to the end
        {"\"0;x", 5.0L, "0;x"},
        {"abc", 5.0L, "abc"},
        {"0.00", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {"0.00", std::numeric_limits<long double>::infinity(), "INF"},
        {"0.00;(0.00)", -std::numeric_limits<long double>::infinity(), "-INF"},
    });
    EXPECT_EQ(FormatFloat(QString(32767, u'0'), 12.0L, FormatSettings::Invariant()),
              QString(32765, u'0') + QStringLiteral("12"));
    const QString decimals = QStringLiteral("0.") + QString(32765, u'0');
    // Past the 18 digits taken from the value only zeros follow, not the binary tail of 0.1L: one
    // digit and 32764 zeros fill the 32765 decimals.
    EXPECT_EQ(FormatFloat(decimals, 0.1L, FormatSettings::Invariant()),
              QStringLiteral("0.1") + QString(32764, u'0'));
    // Without digit placeholders only the text prints.
    EXPECT_EQ(FormatFloat(QString(32767, u','), 12.0L, FormatSettings::Invariant()), QString());
}
