#include "platform/rtl/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rtl;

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
        EXPECT_EQ(FloatToStrGeneral(r.value, comma), withComma(r.expected));
    }
}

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
