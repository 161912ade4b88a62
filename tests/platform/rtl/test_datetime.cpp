/*
 * Checks dates held as a double: whole days counted from 1899-12-30, with the time of day as the
 * fraction. Known dates are encoded and decoded, then the edges are tried: impossible dates,
 * rounding at midnight, days before 0 and numbers outside the calendar. The tests share no state.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(DateTime, EncodesKnownDayNumbers)
{
    struct Row
    {
        int y, m, d;
        double expected;
    } rows[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},  {1900, 1, 1, 2},         {2000, 1, 1, 36526},
        {2023, 1, 31, 44957}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m << "-" << r.d);
        EXPECT_EQ(EncodeDate(r.y, r.m, r.d), r.expected);
        uint16_t y, m, d;
        // Decodes the expected number, not the encoded one, so each direction is checked on its
        // own.
        DecodeDate(r.expected, y, m, d);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(m, r.m);
        EXPECT_EQ(d, r.d);
    }
}

TEST(DateTime, RefusesImpossibleDatesAndTimes)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 4, 31), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, DecodesToTheNearestMillisecond)
{
    // Less than half a millisecond before midnight is the next day.
    const double d = EncodeDate(2023, 1, 31) + 1.0 - 0.4 / 86400000.0;
    const DecodedDateTime t = DecodeDateTime(d);
    // Rounding up carries through the whole date: 31 January becomes 1 February at 00:00.
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    const DecodedDateTime u = DecodeDateTime(EncodeDate(2023, 1, 31) + EncodeTime(10, 0, 2, 300));
    EXPECT_EQ(u.hour, 10);
    EXPECT_EQ(u.second, 2);
    EXPECT_EQ(u.msec, 300);
}

TEST(DateTime, NegativeValuesCountTheTimeForward)
{
    // Day -1 is 1899-12-29, and the fraction 0.25 still runs forward from midnight, giving 6:00.
    const DecodedDateTime t = DecodeDateTime(-1.25);
    EXPECT_EQ(t.year, 1899);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 6);
    // For a negative day the time is subtracted: -1 - 0.25 = -1.25, where plain addition would
    // give -0.75.
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
}

TEST(DateTime, DecodingNeverFailsOnWildValues)
{
    for (double v : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
        const DecodedDateTime t = DecodeDateTime(v);
        EXPECT_GE(t.year, 1);
        EXPECT_LE(t.year, 9999);
    }
}

TEST(DateTime, DayOfWeekAndDaysBetween)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 1, 1)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(0), 7);                      // 1899-12-30, a Saturday
    // Whole 24-hour spans count, not midnights crossed: 1.25 - 0.5 = 0.75 gives 0.
    EXPECT_EQ(DaysBetween(EncodeDate(2023, 1, 1) + 0.5, EncodeDate(2023, 1, 2) + 0.25), 0);
    EXPECT_EQ(DaysBetween(EncodeDate(2023, 1, 10), EncodeDate(2023, 1, 5)), 5);
}
