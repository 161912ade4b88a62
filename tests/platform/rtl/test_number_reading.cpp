/*
 * Feeds texts to the readers for integers, decimals, dates and times, and checks both the value
 * and the refusal. The Try functions report success as a bool and store through a reference; the
 * StrTo functions return the value or raise EConvertError with the text quoted in the message.
 * Most tests walk a table in which a row holds either the expected value or a mark for refused.
 * Separators, date order and AM/PM markers come from the FormatSettings passed in, so the same
 * text can be valid under one and refused under another.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace rtl;

namespace {

FormatSettings decimalComma()
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// The separator is passed apart from the pattern because the reader takes it from DateSeparator,
// not from the characters between the pattern letters.
FormatSettings withDateFormat(const char *shortDateFormat, QChar separator)
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.ShortDateFormat = QString::fromLatin1(shortDateFormat);
    fs.DateSeparator = separator;
    return fs;
}

// The short date forms depend on the current year, so the tests ask the runtime for it instead of
// fixing one.
int thisYear()
{
    uint16_t y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// Some texts run to 40000 characters; the cut keeps failure traces readable.
std::string show(const QString &s)
{
    return s.left(60).toStdString();
}

} // namespace

// The text is optional spaces, one optional sign, then decimal digits or a hexadecimal number
// marked by $, 0x or x, with nothing after it, not even a space. Decimals must fit the signed
// range, but hexadecimal is a 32-bit pattern, so $FFFFFFFF is -1 while 2147483648 is refused. A
// sign applies after the pattern is read: -$10 gives -16.
TEST(IntegerReading, FollowsTheRuntimeGrammar)
{
    struct Row
    {
        const char *text;
        // No value means that the reader must refuse the text.
        std::optional<int32_t> expected;
    } rows[] = {
        {" 12", 12},
        {"   -12", -12},
        {"+7", 7},
        {"-0", 0},
        {"0012", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$FFFFFFFF", -1},
        {"$7fffffff", 2147483647},
        {"$100000000", std::nullopt}, // 33 bits
        {"$000000010", 16},           // leading zeros are not bits
        {"-$10", -16},
        {"0x10", 16},
        {"0X10", 16},
        {"X1f", 31},
        {"x1F", 31},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"%1", std::nullopt},
        {"&1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // No row expects 12345, so a reader that returned true without storing anything would be
        // noticed.
        int32_t v = 12345;
        // Stops the test at the first row whose acceptance is wrong; past this point a row with an
        // expected value was accepted. What a refused text leaves in v is not checked.
        ASSERT_EQ(TryStrToInt(QString::fromLatin1(r.text), v), r.expected.has_value());
        if (r.expected) {
            EXPECT_EQ(v, *r.expected);
        }
    }
    // Only spaces lead: a tab is not one.
    int32_t v;
    EXPECT_FALSE(TryStrToInt(QStringLiteral("\t12"), v));
}

TEST(IntegerReading, SixtyFourBitsAndLongDigitRuns)
{
    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), v));
    EXPECT_EQ(v, INT64_MAX);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), v));
    EXPECT_EQ(v, INT64_MIN);
    // One above INT64_MAX. The next text is 2^64, which would wrap to 0 in unsigned 64-bit
    // arithmetic, so the overflow has to be noticed while digits are added.
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), v));
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("18446744073709551616"), v));
    // Hexadecimal is a 64-bit pattern here.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFF"), v));
    // The same text read as 32 bits gives -1; here the upper half is zero and the value stays
    // positive.
    EXPECT_EQ(v, 4294967295);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF"), v));
    EXPECT_EQ(v, -1);
    // Seventeen hexadecimal digits, 65 bits.
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("$10000000000000000"), v));

    int32_t i = 0;
    // Leading zeros carry no value and have no limit, so the length of a text alone is no ground
    // for refusal.
    EXPECT_TRUE(TryStrToInt(QString(40000, u'0') + u'7', i));
    EXPECT_EQ(i, 7);
    // Long runs of significant digits must be refused, not reduced to whatever bits remain after
    // wrapping.
    EXPECT_FALSE(TryStrToInt(QString(40000, u'9'), i));
    EXPECT_FALSE(TryStrToInt64(QString(40000, u'9'), v));
    EXPECT_FALSE(TryStrToInt(u'$' + QString(40000, u'F'), i));
}

TEST(IntegerReading, StrToIntQuotesTheTextInItsError)
{
    EXPECT_EQ(StrToInt(QStringLiteral("-42")), -42);
    try {
        StrToInt(QStringLiteral("abc"));
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test.
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' no es un valor entero válido"));
    }
}

// The decimal separator must match the settings exactly, and the thousands separator is refused
// even where it would group correctly. Digits may be absent on one side of the separator but not
// on both. Unlike the integer reader, this one also takes blanks after the number, and it knows
// neither hexadecimal nor the names of infinities and NaN.
TEST(DecimalReading, SeparatorsComeFromTheSettings)
{
    const FormatSettings point = FormatSettings::Invariant();
    const FormatSettings comma = decimalComma();
    FormatSettings tilde = FormatSettings::Invariant();
    tilde.DecimalSeparator = u'~';
    struct Row
    {
        const char *text;
        // A reference, so the settings have to be declared before the table and outlive it.
        const FormatSettings &fs;
        std::optional<long double> expected;
    } rows[] = {
        {"1.5", point, 1.5L},
        {"1,5", comma, 1.5L},
        {"1~5", tilde, 1.5L},
        {"1.5", tilde, std::nullopt},
        {"1,5", point, std::nullopt}, // the thousands separator is refused
        {"1.5", comma, std::nullopt}, // here '.' is the thousands separator
        {"1.234,5", comma, std::nullopt},
        {"1,234.5", point, std::nullopt},
        {" \t-2.25 \n", point, -2.25L}, // blanks around are any code up to 32
        {"+.5", point, 0.5L},
        {"5.", point, 5.0L},
        {"0012", point, 12.0L},
        {"0.1", point, 0.1L}, // the extended nearest 0.1, not the double
        {".", point, std::nullopt},
        {"-", point, std::nullopt},
        {"", point, std::nullopt},
        {"   ", point, std::nullopt},
        {"1.2.3", point, std::nullopt},
        {"1 000", point, std::nullopt},
        {"12abc", point, std::nullopt},
        {"0x10", point, std::nullopt},
        {"$10", point, std::nullopt},
        {"INF", point, std::nullopt},
        {"-Infinity", point, std::nullopt},
        {"NaN", point, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        long double v = -99;
        ASSERT_EQ(TryStrToFloat(QString::fromLatin1(r.text), v, r.fs), r.expected.has_value());
        if (r.expected) {
            // Exact comparison on purpose: the result must be the same extended value that the
            // compiler gives the literal.
            EXPECT_EQ(v, *r.expected);
        }
    }
}

// The two ends of the range differ: a number too large is refused, while one too small is accepted
// as zero. A zero mantissa gives zero under any exponent. Exponents such as 999999999999 do not
// fit 32 bits, so they must not wrap into a small one. In the row with 39999 zeros the 1 stands at
// decimal place 40000, which e40000 brings back to exactly 1.
TEST(DecimalReading, Exponents)
{
    const FormatSettings fs = FormatSettings::Invariant();
    struct Row
    {
        // A QString and not a plain literal, because some rows are put together from long runs of
        // zeros.
        QString text;
        std::optional<long double> expected;
    } rows[] = {
        {"1e3", 1000.0L},
        {"1E+3", 1000.0L},
        {"2.5e-3", 2.5e-3L},
        {"-1.5E2", -150.0L},
        {".5e1", 5.0L},
        {"1e308", 1e308L},
        {"1e309", 1e309L},   // beyond double, within extended
        {"1e4000", 1e4000L}, // likewise
        {"-1.18e4932", -1.18e4932L},
        {"1.19e4932", std::nullopt}, // just above the largest extended
        {"1e5000", std::nullopt},
        {"-1e5000", std::nullopt},
        {"1e999999999999", std::nullopt},
        {"1e-5000", 0.0L}, // below the smallest extended: zero
        {"1e-999999999999", 0.0L},
        {"0e999999999999", 0.0L},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1e1.5", std::nullopt},
        {"e5", std::nullopt},
        {"1e5 ", 1e5L},
        {"1 e5", std::nullopt},
        // The exponent counts from where the digits stand.
        {"0." + QString(39999, u'0') + "1e40000", 1.0L},
        {"1" + QString(4000, u'0'), 1e4000L},
        {"1" + QString(40000, u'0'), std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(show(r.text));
        long double v = -99;
        ASSERT_EQ(TryStrToFloat(r.text, v, fs), r.expected.has_value());
        if (r.expected) {
            // Equality alone would pass if the literal and the result were both infinite, as
            // 1e4000L is where long double is no wider than double.
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_EQ(v, *r.expected);
        }
    }
}

TEST(DecimalReading, RoundsCorrectlyPastThousandsOfDigits)
{
    // 1 + 2^-64 is exactly halfway between two extended values: ties to
    // even give 1; any non-zero digit after it, however far, tips it up.
    const QString halfway =
        QStringLiteral("1.0000000000000000000542101086242752217003726400434970855712890625");
    const FormatSettings fs = FormatSettings::Invariant();
    long double v = 0;
    ASSERT_TRUE(TryStrToFloat(halfway, v, fs));
    EXPECT_EQ(v, 1.0L);
    // The deciding digit follows 20000 zeros, so a reader that dropped digits past some fixed
    // count would still see a tie and return 1. The next extended value above 1 is 1 + 2^-63.
    ASSERT_TRUE(TryStrToFloat(halfway + QString(20000, u'0') + u'1', v, fs));
    EXPECT_EQ(v, std::nextafter(1.0L, 2.0L));
}

TEST(DecimalReading, StrToFloatQuotesTheTextInItsError)
{
    EXPECT_EQ(StrToFloat(QStringLiteral("2,5"), decimalComma()), 2.5L);
    try {
        StrToFloat(QStringLiteral("1,5"), FormatSettings::Invariant());
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        // The text is quoted as it was given, with the separator that caused the refusal.
        EXPECT_EQ(e.Message(), QStringLiteral("'1,5' no es un valor de punto flotante válido"));
    }
}

// Only the order of day, month and year is taken from the pattern, not the number of letters:
// "d.m.yyyy" does not bar two-digit days. Day and month have one or two digits, blanks are allowed
// around the date but not inside it, and the day must exist: 29/02 is read for 2024 and refused
// for 2023.
TEST(DateReading, OrderAndSeparatorComeFromTheSettings)
{
    const FormatSettings dmy = FormatSettings::Invariant(); // dd/mm/yyyy
    const FormatSettings mdy = withDateFormat("m/d/yyyy", u'/');
    const FormatSettings ymd = withDateFormat("yyyy-mm-dd", u'-');
    const FormatSettings dotted = withDateFormat("d.m.yyyy", u'.');
    const FormatSettings quoted = withDateFormat("'year' yyyy, mm/dd", u'/'); // quotes skipped
    struct Row
    {
        const char *text;
        const FormatSettings &fs;
        // Zero can serve as the mark because the year 0000 is itself refused.
        int y, m, d; // y == 0: refused
    } rows[] = {
        {"31/01/2023", dmy, 2023, 1, 31},
        {"1/2/2023", dmy, 2023, 2, 1},
        {"1/2/2023", mdy, 2023, 1, 2},
        {"12/31/2023", mdy, 2023, 12, 31},
        {"31/12/2023", mdy, 0, 0, 0},
        {"2023-01-31", ymd, 2023, 1, 31},
        {"2023-1-5", ymd, 2023, 1, 5},
        {"1.2.2023", dotted, 2023, 2, 1},
        {"2023/1/5", quoted, 2023, 1, 5},
        {" 5/6/2024 ", dmy, 2024, 6, 5},
        {"29/02/2024", dmy, 2024, 2, 29},
        {"29/02/2023", dmy, 0, 0, 0},
        {"0/1/2023", dmy, 0, 0, 0},
        {"1/13/2023", dmy, 0, 0, 0},
        {"1/1/0000", dmy, 0, 0, 0},
        {"31/12/9999", dmy, 9999, 12, 31},
        {"1/2/023", dmy, 0, 0, 0}, // a year has 2 or 4 digits
        {"1/2/20231", dmy, 0, 0, 0},
        {"001/2/2023", dmy, 0, 0, 0},
        {"1/002/2023", dmy, 0, 0, 0},
        {"1-2-2023", dmy, 0, 0, 0}, // not the regional separator
        {"1/2/2023", ymd, 0, 0, 0},
        {"1/2/2023/4", dmy, 0, 0, 0},
        {"1/2/", dmy, 0, 0, 0},
        {"1//2023", dmy, 0, 0, 0},
        {"/1/2023", dmy, 0, 0, 0},
        {"1 /2/2023", dmy, 0, 0, 0},
        {"1", dmy, 0, 0, 0},
        {"a/b/c", dmy, 0, 0, 0},
        {"", dmy, 0, 0, 0},
        {"1/2/2023 10:00", dmy, 0, 0, 0}, // a time is for StrToDateTime
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // Day -1 is 29 December 1899, which no row expects, so a value that was never stored would
        // show.
        TDateTime v = -1;
        ASSERT_EQ(TryStrToDate(QString::fromLatin1(r.text), v, r.fs), r.y != 0);
        if (r.y) {
            EXPECT_EQ(v, EncodeDate(r.y, r.m, r.d));
        }
    }
}

// With two parts the year is the current one and the remaining order still follows the pattern:
// 5/6 is 5 June under dd/mm/yyyy but 6 May under mm/dd/yyyy, and 5-6 under yyyy-mm-dd is 6 May.
TEST(DateReading, ShortFormsUseTheCurrentYearAndItsWindow)
{
    const int year = thisYear();
    TDateTime v;
    ASSERT_TRUE(TryStrToDate(QStringLiteral("5/6"), v, FormatSettings::Invariant()));
    EXPECT_EQ(v, EncodeDate(year, 6, 5));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("5/6"), v, withDateFormat("mm/dd/yyyy", u'/')));
    EXPECT_EQ(v, EncodeDate(year, 5, 6));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("5-6"), v, withDateFormat("yyyy-mm-dd", u'-')));
    EXPECT_EQ(v, EncodeDate(year, 5, 6));

    // Two-digit years: the 100 years from 50 before the current one.
    for (int expected : {year - 50, year - 1, year, year + 1, year + 49}) {
        // Padded to two digits, since a year such as 2005 would otherwise give "5". The loop
        // covers both ends of the window: if the current year were 2024, "74" would mean 1974 and
        // "73" would mean 2073.
        const QString text = QStringLiteral("1/3/%1").arg(expected % 100, 2, 10, QLatin1Char('0'));
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(TryStrToDate(text, v, FormatSettings::Invariant()));
        EXPECT_EQ(v, EncodeDate(expected, 3, 1));
    }
}

// The time follows the date after at least one blank; a T is refused. Minutes, seconds and
// milliseconds may be left out from the right. With an AM or PM marker the hour runs from 1 to 12,
// so 12:00 AM is hour 0, 12 pm stays 12, and both 13:00 PM and 0:00 AM are refused.
TEST(DateTimeReading, TimesAfterTheDate)
{
    FormatSettings fs = FormatSettings::Invariant();
    FormatSettings dottedTime = fs;
    dottedTime.TimeSeparator = u'.';
    FormatSettings regionalMarkers = fs;
    // Markers with blanks and points inside, so the reader cannot split them at the blank. Case is
    // ignored, and the plain PM is understood as well.
    regionalMarkers.TimeAMString = QStringLiteral("a. m.");
    regionalMarkers.TimePMString = QStringLiteral("p. m.");
    // Accepted rows share this date, so only the time part varies.
    const TDateTime day = EncodeDate(2023, 1, 31);
    struct Row
    {
        const char *text;
        const FormatSettings &fs;
        // Negative because 0 is a valid hour and could not mark a refusal.
        int h, n, s, z; // h < 0: refused
    } rows[] = {
        {"31/01/2023", fs, 0, 0, 0, 0},
        {"31/01/2023 10", fs, 10, 0, 0, 0},
        {"31/01/2023 10:30", fs, 10, 30, 0, 0},
        {"31/01/2023  9:05:07", fs, 9, 5, 7, 0},
        {"31/01/2023 23:59:59.999", fs, 23, 59, 59, 999},
        {"31/01/2023 10:00:00.5", fs, 10, 0, 0, 5}, // a count of milliseconds
        {"31/01/2023 1:05 PM", fs, 13, 5, 0, 0},
        {"31/01/2023 1:05pm", fs, 13, 5, 0, 0},
        {"31/01/2023 12:00 AM", fs, 0, 0, 0, 0},
        {"31/01/2023 12 pm", fs, 12, 0, 0, 0},
        {"31/01/2023 9:00 a. m.", regionalMarkers, 9, 0, 0, 0},
        {"31/01/2023 9:00 P. M.", regionalMarkers, 21, 0, 0, 0},
        {"31/01/2023 9:00 PM", regionalMarkers, 21, 0, 0, 0},
        {"31/01/2023 10.30", dottedTime, 10, 30, 0, 0},
        {"31/01/2023 10.30", fs, -1, 0, 0, 0},
        {"31/01/2023 13:00 PM", fs, -1, 0, 0, 0},
        {"31/01/2023 0:00 AM", fs, -1, 0, 0, 0},
        {"31/01/2023 24:00", fs, -1, 0, 0, 0},
        {"31/01/2023 10:60", fs, -1, 0, 0, 0},
        {"31/01/2023 10:00:60", fs, -1, 0, 0, 0},
        {"31/01/2023 10:00:00.1000", fs, -1, 0, 0, 0},
        {"31/01/2023 100:00", fs, -1, 0, 0, 0},
        {"31/01/2023 10:", fs, -1, 0, 0, 0},
        {"31/01/2023 10:30 xyz", fs, -1, 0, 0, 0},
        {"31/01/2023T10:30", fs, -1, 0, 0, 0},
        {"31/01/2023 10:30:15:20", fs, -1, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        TDateTime v = -1;
        ASSERT_EQ(TryStrToDateTime(QString::fromLatin1(r.text), v, r.fs), r.h >= 0);
        if (r.h >= 0) {
            // Date and time add up as a day number plus a fraction of a day.
            EXPECT_EQ(v, day + EncodeTime(r.h, r.n, r.s, r.z));
        }
    }
}

// Without a date the value is just the fraction of a day. An hour on its own then needs a marker:
// " 7 PM " is read and "10" is not, although "31/01/2023 10" is.
TEST(DateTimeReading, TimeAloneAndDatesBeforeTheEpoch)
{
    const FormatSettings fs = FormatSettings::Invariant();
    TDateTime v = -1;
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("10:30"), v, fs));
    EXPECT_EQ(v, EncodeTime(10, 30, 0, 0));
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral(" 7 PM "), v, fs));
    EXPECT_EQ(v, EncodeTime(19, 0, 0, 0));
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("10"), v, fs)); // a bare number is no time
    EXPECT_FALSE(TryStrToDateTime(QString(), v, fs));

    // Before 30 December 1899 the time still counts forward from midnight.
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("29/12/1899 06:00"), v, fs));
    // The date is day -1 and 06:00 is a quarter of a day. Before the epoch the fraction is taken
    // away from the day number, giving -1.25; plain addition would give -0.75, which stands for
    // 18:00 on day 0.
    EXPECT_EQ(v, -1.25);
}

TEST(DateTimeReading, ErrorsQuoteTheText)
{
    const FormatSettings fs = FormatSettings::Invariant();
    EXPECT_EQ(StrToDate(QStringLiteral("31/01/2023"), fs), EncodeDate(2023, 1, 31));
    // Noon is half a day.
    EXPECT_EQ(StrToDateTime(QStringLiteral("31/01/2023 12:00"), fs), EncodeDate(2023, 1, 31) + 0.5);
    try {
        // Well formed, but February has no such day: refusals by the calendar raise the same error
        // as unreadable text.
        StrToDate(QStringLiteral("31/02/2023"), fs);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/02/2023' no es una fecha válida"));
    }
    try {
        // This reader has its own wording, which names date and time, so the two messages are
        // checked apart.
        StrToDateTime(QStringLiteral("ayer"), fs);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'ayer' no es una fecha y hora válida"));
    }
}

// Each text must be refused by all the readers below through a plain false; an exception would
// fail the test. The lengths strain digit counters, exponents and field splitting, and some texts
// start as a valid date or time and only go wrong in the last field, so that the later stages are
// reached too.
TEST(Reading, HostileTextsFailWithoutHarm)
{
    const FormatSettings fs = FormatSettings::Invariant();
    const QString texts[] = {
        QString(40000, u'9'),
        QString(40000, u'/'),
        QString(40000, u':'),
        QString(40000, u'.'),
        QString(40000, u' '),
        QString(40000, u'-'),
        QString(40000, u'e'),
        QStringLiteral("1/") + QString(40000, u'1'),
        QStringLiteral("1/1/2023 ") + QString(40000, u'1'),
        QStringLiteral("1/1/2023 1:1:1.") + QString(40000, u'1'),
        QStringLiteral("1e") + QString(40000, u'9') + u'x',
        QString(40000, QChar(0)),
        QString(40000, QChar(0xD800)), // lone surrogates
        QStringLiteral("\xFF\xFE\x01"),
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(show(t));
        // Left without a value because they are never read: every call is expected to fail.
        int32_t i;
        int64_t i64;
        long double f;
        TDateTime d;
        EXPECT_FALSE(TryStrToInt(t, i));
        EXPECT_FALSE(TryStrToInt64(t, i64));
        EXPECT_FALSE(TryStrToFloat(t, f, fs));
        EXPECT_FALSE(TryStrToDate(t, d, fs));
        EXPECT_FALSE(TryStrToDateTime(t, d, fs));
    }
}
