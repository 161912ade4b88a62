/*
 * Exercises GnCalendar's two inclusive day counts, DiasEntre and DiasEntreConsol, over the real
 * calendar (type "A") and the commercial one of 30-day months (type "C"). Fixed periods with known
 * answers come first, then fractions of a day, rounding to the millisecond, wrapping in 16 bits
 * and inputs that are not numbers. For real counts the two differ on reversed periods: DiasEntre
 * drops the sign before adding the inclusive day, while DiasEntreConsol adds it to the signed
 * difference. The last test takes the end-of-month adjustments of the commercial calendar on their
 * own.
 */
#include "CalendarTestDates.h"
#include "library/calendar/GnCalendar.h"

#include <gtest/gtest.h>

#include <limits>

using namespace calendar_test;

namespace {

// One period and its four expected results: DiasEntre and DiasEntreConsol, each for types "A" and
// "C".
struct CountRow
{
    TDateTime ini, fin;
    int16_t diasEntreA, diasEntreC, consolA, consolC;
};

std::string describe(const CountRow &r)
{
    return Iso(r.ini).substr(0, 10) + " .. " + Iso(r.fin).substr(0, 10);
}

} // namespace

TEST(DayCounts, RealAndCommercialCountsOfBothOperations)
{
    // Commercial counts treat a month as 30 days: from 31 January to 28 February 2023 both ends
    // count as the 30th, giving 30 + 0 + 1 = 31. A start on 28 February stays 28, so up to 31
    // March it is 30 + 2 + 1 = 33. From 28 February 2023 to 28 February 2024 the same sum would be
    // 361, but the rows expect 360 and 362; with a time of day on either end, further down, both
    // operations do give 361.
    const CountRow rows[] = {
        {Ymd(2023, 1, 1), Ymd(2023, 1, 31), 31, 30, 31, 30},
        {Ymd(2023, 3, 1), Ymd(2023, 3, 31), 31, 30, 31, 30},
        {Ymd(2023, 2, 1), Ymd(2023, 2, 28), 28, 30, 28, 30},
        {Ymd(2024, 2, 1), Ymd(2024, 2, 29), 29, 30, 29, 30},
        {Ymd(2024, 2, 1), Ymd(2024, 2, 28), 28, 28, 28, 28},
        {Ymd(2023, 1, 1), Ymd(2023, 12, 31), 365, 360, 365, 360},
        {Ymd(2023, 1, 31), Ymd(2023, 2, 28), 29, 31, 29, 31},
        {Ymd(2023, 2, 28), Ymd(2023, 3, 31), 32, 33, 32, 33},
        {Ymd(2023, 1, 31), Ymd(2023, 3, 1), 30, 32, 30, 32},
        {Ymd(2023, 2, 28), Ymd(2024, 2, 27), 365, 360, 365, 360},
        {Ymd(2023, 2, 28), Ymd(2024, 2, 28), 366, 360, 366, 362},
        {Ymd(2024, 2, 29), Ymd(2025, 2, 27), 365, 360, 365, 361},
        {Ymd(2023, 2, 28), Ymd(2023, 2, 27), 2, 0, 0, 2},
        {Ymd(2023, 1, 10), Ymd(2023, 1, 5), 6, -4, -4, -4},
        // Not February anniversaries: a time of day on either end, or an
        // end that is not the day before its February's end.
        {At(2023, 2, 28, 8, 0), Ymd(2024, 2, 28), 365, 361, 365, 361},
        {Ymd(2023, 2, 28), At(2024, 2, 28, 8, 0), 366, 361, 366, 361},
        {Ymd(2023, 2, 28), Ymd(2024, 2, 29), 367, 363, 367, 363},
        {Ymd(2023, 2, 27), Ymd(2024, 2, 28), 367, 362, 367, 362},
    };
    for (const CountRow &r : rows) {
        SCOPED_TRACE(describe(r));
        EXPECT_EQ(GnCalendar::DiasEntre(r.ini, r.fin, QStringLiteral("A")), r.diasEntreA);
        EXPECT_EQ(GnCalendar::DiasEntre(r.ini, r.fin, QStringLiteral("C")), r.diasEntreC);
        EXPECT_EQ(GnCalendar::DiasEntreConsol(r.ini, r.fin, QStringLiteral("A")), r.consolA);
        EXPECT_EQ(GnCalendar::DiasEntreConsol(r.ini, r.fin, QStringLiteral("C")), r.consolC);
    }
}

TEST(DayCounts, RealCountsDropTheFractionOfADay)
{
    const TDateTime ini = At(2023, 1, 1, 12, 0), fin = At(2023, 1, 2, 6, 0);
    // 0.75 days plus the inclusive day is 1.75, cut to 1 by both operations.
    EXPECT_EQ(GnCalendar::DiasEntre(ini, fin, QStringLiteral("A")), 1);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QStringLiteral("A")), 1);
    // Reversed: 0.75 days without sign, against -0.75 + 1 cut toward zero.
    EXPECT_EQ(GnCalendar::DiasEntre(fin, ini, QStringLiteral("A")), 1);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(fin, ini, QStringLiteral("A")), 0);
}

TEST(DayCounts, RealCountsTakeBothInstantsToTheMillisecond)
{
    // The stored values differ by just under 30 days; to the millisecond
    // they are exactly 30 days apart.
    const TDateTime ini = At(1989, 9, 1, 10, 0), fin = At(1989, 10, 1, 10, 0);
    // Guards the premise of the test: only while the stored values are less than 30 apart would
    // cutting their plain difference give 30 instead of 31.
    ASSERT_LT(static_cast<long double>(fin) - ini, 30.0L);
    EXPECT_EQ(GnCalendar::DiasEntre(ini, fin, QStringLiteral("A")), 31);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QStringLiteral("A")), 31);
    EXPECT_EQ(GnCalendar::DiasEntre(fin, ini, QStringLiteral("A")), 31);
    // The signed difference is -30, plus the inclusive day.
    EXPECT_EQ(GnCalendar::DiasEntreConsol(fin, ini, QStringLiteral("A")), -29);
    // DaysBetween adds no inclusive day, so the same period gives 30.
    EXPECT_EQ(rtl::DaysBetween(fin, ini), 30);

    // Less than half a millisecond before midnight is midnight, as decoding
    // has it; a whole millisecond short is not.
    const TDateTime day = Ymd(2023, 3, 1);
    // One millisecond as a fraction of a day. Taking off 0.4 of it still rounds to a full day, so
    // 1 + 1 = 2; taking off all of it leaves just under 2, which is cut to 1.
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(GnCalendar::DiasEntre(day, day + 1 - 0.4 * ms, QStringLiteral("A")), 2);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(day, day + 1 - 0.4 * ms, QStringLiteral("A")), 2);
    EXPECT_EQ(GnCalendar::DiasEntre(day, day + 1 - ms, QStringLiteral("A")), 1);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(day, day + 1 - ms, QStringLiteral("A")), 1);

    // Across 30 December 1899: 29 December 18:00 (value -1.75) to 31 December
    // 06:00 (1.25) is a day and a half, not the 3.0 between the values.
    const TDateTime before = rtl::ComposeDateTime(Ymd(1899, 12, 29), rtl::EncodeTime(18, 0, 0, 0));
    const TDateTime after = At(1899, 12, 31, 6, 0);
    // Before day 0 the fraction still means time elapsed since midnight although the value is
    // negative: day -1 and 0.75 of a day are stored as -1.75.
    ASSERT_EQ(before, -1.75);
    EXPECT_EQ(GnCalendar::DiasEntre(before, after, QStringLiteral("A")), 2);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(before, after, QStringLiteral("A")), 2);
    // -1.5 + 1 is -0.5, cut toward zero.
    EXPECT_EQ(GnCalendar::DiasEntreConsol(after, before, QStringLiteral("A")), 0);
    EXPECT_EQ(rtl::DaysBetween(after, before), 1);
}

TEST(DayCounts, SameTimeOfDayCountsWholeDaysAcrossTheSixteenBitWrap)
{
    // Random periods of up to 70,000 days, many across the counts 32768 and
    // 65536 where the 16-bit result wraps, each with one time of day at both
    // ends: the count is the whole number of days between the dates.
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state](uint64_t bound) {
        // Relies on unsigned overflow wrapping modulo 2^64. The shift below discards the low bits,
        // which repeat after short cycles in such a generator.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 17) % bound;
    };
    // A whole number of days, so the cast loses nothing. Starts spread over the 200,000 days from
    // here and can fall on either side of day 0, 30 December 1899.
    const int64_t first = static_cast<int64_t>(Ymd(1800, 1, 1));
    for (int i = 0; i < 1000; ++i) {
        const int64_t startDay = first + static_cast<int64_t>(next(200000));
        const int64_t days = static_cast<int64_t>(next(70000));
        const int ms = static_cast<int>(next(86400000));
        // Splits the milliseconds into clock parts: 45,296,789 becomes 12, 34, 56 and 789, that is
        // 12:34:56.789.
        const TDateTime time =
            rtl::EncodeTime(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        // A plain sum would be wrong before day 0, where day -1 at 18:00 is -1.75 and not -0.25.
        const TDateTime ini = rtl::ComposeDateTime(static_cast<double>(startDay), time);
        const TDateTime fin = rtl::ComposeDateTime(static_cast<double>(startDay + days), time);
        SCOPED_TRACE(Iso(ini) + " .. " + Iso(fin));
        // Reduces modulo 65536 and reads the result as signed: 40000 becomes -25536.
        const auto wrapped = [](int64_t n) {
            return static_cast<int16_t>(static_cast<uint16_t>(n));
        };
        ASSERT_EQ(GnCalendar::DiasEntre(ini, fin, QStringLiteral("A")), wrapped(days + 1));
        ASSERT_EQ(GnCalendar::DiasEntre(fin, ini, QStringLiteral("A")), wrapped(days + 1));
        ASSERT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QStringLiteral("A")), wrapped(days + 1));
        // Reversed, the signed difference is -days: 32770 days give -32769, which wraps to 32767.
        ASSERT_EQ(GnCalendar::DiasEntreConsol(fin, ini, QStringLiteral("A")), wrapped(1 - days));
    }
}

TEST(DayCounts, OnlyTheFirstCharacterChoosesTheCalendar)
{
    const TDateTime ini = Ymd(2023, 1, 1), fin = Ymd(2023, 1, 31);
    // January 2023 has 31 real but 30 commercial days, so the count shows which calendar was
    // chosen. Case matters and a leading blank is not skipped; such types give 0 without an error.
    struct Row
    {
        const char *type;
        int16_t count;
    } rows[] = {
        {"A", 31}, {"Actual", 31}, {"C", 30}, {"Comercial", 30}, {"c", 0},
        {"a", 0},  {"X", 0},       {"", 0},   {" C", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(GnCalendar::DiasEntre(ini, fin, QString::fromLatin1(r.type)), r.count);
        EXPECT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QString::fromLatin1(r.type)), r.count);
    }
}

TEST(DayCounts, CountsWrapInSixteenBits)
{
    // 1 January 2000 to 1 January 2100: 36525 days apart (25 leap years),
    // 36000 commercial days apart; one more for the inclusive count each,
    // held in signed 16 bits as -29010 and -29535.
    const TDateTime ini = Ymd(2000, 1, 1), fin = Ymd(2100, 1, 1);
    EXPECT_EQ(GnCalendar::DiasEntre(ini, fin, QStringLiteral("A")), -29010);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QStringLiteral("A")), -29010);
    EXPECT_EQ(GnCalendar::DiasEntre(ini, fin, QStringLiteral("C")), -29535);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(ini, fin, QStringLiteral("C")), -29535);
    // 10^20 days is a multiple of 65536, and 10^20 + 1 rounds to 10^20.
    EXPECT_EQ(GnCalendar::DiasEntre(0, 1e20, QStringLiteral("A")), 0);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(-1e20, 0, QStringLiteral("A")), 0);
}

TEST(DayCounts, RealCountOfNotANumberIsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(GnCalendar::DiasEntre(nan, Ymd(2023, 1, 1), QStringLiteral("A")), 0);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(Ymd(2023, 1, 1), nan, QStringLiteral("A")), 0);
    // Neither end is NaN here, but the difference is infinite and gives 0 as well.
    EXPECT_EQ(GnCalendar::DiasEntre(-inf, inf, QStringLiteral("A")), 0);
    EXPECT_EQ(GnCalendar::DiasEntreConsol(0, inf, QStringLiteral("A")), 0);
}

TEST(DayCounts, CommercialDayAdjustments)
{
    // Both adjustments bring a 31st down to 30. ValidarLimFecCalCom also raises February's last
    // day to 30, while ValidarLimFecCalComInic keeps it: 28 February 2023 gives 30 and 28.
    struct Row
    {
        uint16_t year, month, day;
        uint16_t validar, validarInic;
    } rows[] = {
        {2023, 2, 28, 30, 28}, {2024, 2, 28, 28, 28}, {2024, 2, 29, 30, 29},
        {2100, 2, 29, 30, 29}, {2100, 2, 28, 28, 28}, {2023, 5, 31, 30, 30},
        {2023, 1, 31, 30, 30}, {2023, 4, 30, 30, 30}, {2023, 5, 15, 15, 15},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.year << "-" << r.month << "-" << r.day);
        uint16_t y = r.year, m = r.month, d = r.day;
        GnCalendar::ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, r.validar);
        EXPECT_EQ(y, r.year);
        EXPECT_EQ(m, r.month);
        // The first adjustment changed the day in place, so the second has to start again from the
        // row.
        y = r.year, m = r.month, d = r.day;
        GnCalendar::ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, r.validarInic);
        EXPECT_EQ(y, r.year);
        EXPECT_EQ(m, r.month);
    }
}
