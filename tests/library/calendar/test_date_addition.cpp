/*
 * Checks the two date additions of GnCalendar, SumaAFecha in the real calendar and
 * SumaAFechaComerc, which can also count commercial days that pass over the 31st. One table of
 * real-calendar results runs through both functions, since they differ only for days under
 * calendar C. Further tests cover commercial days, refused units, dates that cannot be encoded,
 * and values that are not a number.
 */
#include "CalendarTestDates.h"
#include "library/calendar/GnCalendar.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace calendar_test;

namespace {

// One addition and its result as Iso writes it. With oneDayFirst set, the start moves a day before
// the step is taken: 31 January becomes 1 February, and a month later is 1 March, not 28 February.
struct AdditionRow
{
    const char *name;
    int16_t amount;
    char16_t unit;
    TDateTime start;
    bool oneDayFirst;
    const char *expected;
};

// Month and year steps rebuild the date from its parts, so they clamp the day and lose the time,
// even for an amount of 0. Day and week steps keep the time. For -13 months from 15 January 2023
// the month is 1 - 13 = -12, which is December two years back, 2021-12-15.
const AdditionRow realCalendarRows[] = {
    {"31 January plus a month", 1, u'M', Ymd(2023, 1, 31), false, "2023-02-28 00:00:00.000"},
    {"31 January, one day first, plus a month", 1, u'M', Ymd(2023, 1, 31), true,
     "2023-03-01 00:00:00.000"},
    {"31 March minus a month, leap year", -1, u'M', Ymd(2024, 3, 31), false,
     "2024-02-29 00:00:00.000"},
    {"31 January plus two months keeps the 31st", 2, u'M', Ymd(2023, 1, 31), false,
     "2023-03-31 00:00:00.000"},
    {"a clamped day is not restored", 1, u'M', Ymd(2023, 2, 28), false, "2023-03-28 00:00:00.000"},
    {"29 February plus four years", 4, u'A', Ymd(2024, 2, 29), false, "2028-02-29 00:00:00.000"},
    {"31 May plus a month", 1, u'M', Ymd(2023, 5, 31), false, "2023-06-30 00:00:00.000"},
    {"29 February plus a year (A)", 1, u'A', Ymd(2024, 2, 29), false, "2025-02-28 00:00:00.000"},
    {"29 February plus a year (Y)", 1, u'Y', Ymd(2024, 2, 29), false, "2025-02-28 00:00:00.000"},
    {"29 February plus a year (y)", 1, u'y', Ymd(2024, 2, 29), false, "2025-02-28 00:00:00.000"},
    {"28 February 2023 plus a year stays the 28th", 1, u'a', Ymd(2023, 2, 28), false,
     "2024-02-28 00:00:00.000"},
    {"15 January minus 13 months (m)", -13, u'm', Ymd(2023, 1, 15), false,
     "2021-12-15 00:00:00.000"},
    {"0 months drops the time", 0, u'M', At(2023, 5, 10, 18, 0), false, "2023-05-10 00:00:00.000"},
    {"0 years drops the time", 0, u'A', At(2023, 5, 10, 18, 0), false, "2023-05-10 00:00:00.000"},
    {"0 days keeps the time", 0, u'D', At(2023, 5, 10, 18, 0), false, "2023-05-10 18:00:00.000"},
    {"2 weeks are 14 days (S)", 2, u'S', At(2023, 5, 10, 18, 0), false, "2023-05-24 18:00:00.000"},
    {"-1 week (s)", -1, u's', Ymd(2023, 3, 3), false, "2023-02-24 00:00:00.000"},
    {"-3 days", -3, u'D', At(2023, 5, 10, 18, 0), false, "2023-05-07 18:00:00.000"},
    {"2 days (d), one day first", 2, u'd', At(2023, 5, 10, 18, 0), true, "2023-05-13 18:00:00.000"},
    {"one day first crosses the month end", 0, u'D', Ymd(2023, 1, 31), true,
     "2023-02-01 00:00:00.000"},
    // December (12) + 32767 is 32779, which signed 16 bits hold as -32757:
    // 2730 years and 10 months back, not 2731 years and 7 months ahead.
    {"month sum wraps in 16 bits", 32767, u'M', Ymd(5000, 12, 10), false,
     "2270-03-10 00:00:00.000"},
};

} // namespace

TEST(DateAddition, SumaAFechaMovesByDaysWeeksMonthsAndYears)
{
    for (const AdditionRow &r : realCalendarRows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Iso(GnCalendar::SumaAFecha(r.amount, r.unit, r.start, r.oneDayFirst)),
                  r.expected);
        // The commercial operation is the same in the real calendar, and in
        // the commercial one for every unit but days.
        EXPECT_EQ(Iso(GnCalendar::SumaAFechaComerc(r.amount, r.unit, r.start, r.oneDayFirst, u'A')),
                  r.expected);
        // Weeks stay in this branch: under calendar C they are still plain 7-day steps that skip
        // no 31st. Only the two day letters are left out, and they have their own table below.
        if (r.unit != u'D' && r.unit != u'd') {
            EXPECT_EQ(
                Iso(GnCalendar::SumaAFechaComerc(r.amount, r.unit, r.start, r.oneDayFirst, u'C')),
                r.expected);
        }
    }
}

TEST(DateAddition, ImpossibleMonthOrYearStepsFailToEncode)
{
    // Year 2023 + 32767 wraps to -30746; 1 - 2 is year -1; both are refused.
    EXPECT_THROW(GnCalendar::SumaAFecha(32767, u'A', Ymd(2023, 6, 1), false), rtl::EConvertError);
    // 2023 - 32768 is -30745, which fits in 16 bits without wrapping but is still no year that can
    // be encoded.
    EXPECT_THROW(GnCalendar::SumaAFecha(-32768, u'Y', Ymd(2023, 6, 1), false), rtl::EConvertError);
    EXPECT_THROW(GnCalendar::SumaAFecha(-2, u'A', Ymd(1, 6, 1), false), rtl::EConvertError);
    // Month 13 of 9999 carries into January of year 10000.
    EXPECT_THROW(GnCalendar::SumaAFecha(1, u'M', Ymd(9999, 12, 1), false), rtl::EConvertError);
    // The library's leap rule asks for 29 February 2100.
    EXPECT_THROW(GnCalendar::SumaAFecha(1, u'M', Ymd(2100, 1, 31), false), rtl::EConvertError);
    // Here the month is 6 - 32768 = -32762. Adding 2731 years of 12 months makes it 10, so the
    // date would be October of year 2023 - 2731 = -708.
    EXPECT_THROW(GnCalendar::SumaAFecha(-32768, u'M', Ymd(2023, 6, 1), false), rtl::EConvertError);
}

TEST(DateAddition, AnUnknownUnitIsRefusedByBothOperations)
{
    // Weeks are asked for with S, so W is as unknown as the rest. The zero character and the two
    // accented letters must be refused like any other character.
    for (char16_t unit : {u'x', u'X', u'W', u'5', u'\0', u'ñ', u'Ý'}) {
        SCOPED_TRACE(QString(QChar(unit)).toStdString());
        for (int which = 0; which < 2; ++which) {
            // Caught by hand, not with EXPECT_THROW, so that the message can be read. Both
            // functions report the same text, which names SumaAFecha even when the commercial one
            // was called.
            try {
                if (which == 0)
                    GnCalendar::SumaAFecha(1, unit, Ymd(2023, 1, 1), false);
                else
                    GnCalendar::SumaAFechaComerc(1, unit, Ymd(2023, 1, 1), false, u'C');
                // Reached only when the call did not throw. It records the failure and lets the
                // loop go on to the remaining units.
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception &e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
            }
        }
    }
}

TEST(DateAddition, CommercialDaysSkipTheThirtyFirsts)
{
    // The plain end date is found first, then one day is added for each 31st from the start to
    // that end, both included. 1 January plus 60 is 2 March; the span holds 31 January, so the
    // result is 3 March. With one day first, 30 January becomes 31 January before the count, and
    // even an amount of 0 moves on to 1 February. Negative amounts get no such correction and may
    // land on a 31st.
    const AdditionRow rows[] = {
        {"30 January plus 1 skips the 31st", 1, u'D', Ymd(2023, 1, 30), false,
         "2023-02-01 00:00:00.000"},
        {"31 January plus 0: the start is a 31st", 0, u'D', Ymd(2023, 1, 31), false,
         "2023-02-01 00:00:00.000"},
        {"31 January plus 1", 1, u'D', Ymd(2023, 1, 31), false, "2023-02-02 00:00:00.000"},
        {"1 January plus 60: one 31st in the span", 60, u'D', Ymd(2023, 1, 1), false,
         "2023-03-03 00:00:00.000"},
        {"small d", 1, u'd', Ymd(2023, 1, 30), false, "2023-02-01 00:00:00.000"},
        {"30 January, one day first, plus 0", 0, u'D', Ymd(2023, 1, 30), true,
         "2023-02-01 00:00:00.000"},
        {"the time of day is kept", 1, u'D', At(2023, 1, 30, 9, 15), false,
         "2023-02-01 09:15:00.000"},
        // 31 January..30 March holds one 31st; the extra day lands on
        // 31 March, which is not counted again, and February's two missing
        // days are not made up.
        {"a 31st reached by the extension", 58, u'D', Ymd(2023, 1, 31), false,
         "2023-03-31 00:00:00.000"},
        {"30 March to the end of April", 31, u'D', Ymd(2023, 3, 30), false,
         "2023-05-01 00:00:00.000"},
        {"going back skips nothing", -10, u'D', Ymd(2023, 3, 5), false, "2023-02-23 00:00:00.000"},
        {"going back over a 31st", -1, u'D', Ymd(2023, 2, 1), false, "2023-01-31 00:00:00.000"},
        // 32768 days from 1 January 2023 reach 18 September 2112 and hold
        // 628 31sts (about 7 a year for 89.7 years).
        {"the largest amount", 32767, u'D', Ymd(2023, 1, 1), false, "2114-06-08 00:00:00.000"},
        {"the smallest amount", -32768, u'D', Ymd(2023, 3, 5), false, "1933-06-17 00:00:00.000"},
    };
    for (const AdditionRow &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Iso(GnCalendar::SumaAFechaComerc(r.amount, r.unit, r.start, r.oneDayFirst, u'C')),
                  r.expected);
    }
}

TEST(DateAddition, CommercialOnlyForCapitalC)
{
    // A calendar letter other than capital C falls back to the real calendar without an error,
    // unlike an unknown unit. 31 January shows that the 31st was not skipped.
    for (char16_t calendar : {u'c', u'A', u'X', u' '}) {
        SCOPED_TRACE(QString(QChar(calendar)).toStdString());
        EXPECT_EQ(Iso(GnCalendar::SumaAFechaComerc(1, u'D', Ymd(2023, 1, 30), false, calendar)),
                  "2023-01-31 00:00:00.000");
    }
}

// The result must come back as not a number without raising an error, even for the largest
// commercial amount. It is tested with isnan because such a value never compares equal, not even
// to itself.
TEST(DateAddition, NotANumberStaysNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(GnCalendar::SumaAFecha(5, u'D', nan, true)));
    EXPECT_TRUE(std::isnan(GnCalendar::SumaAFechaComerc(32767, u'D', nan, false, u'C')));
}
