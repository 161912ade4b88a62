/*
 * Checks the basic date operations of GnCalendar: taking a date apart, building one from loose
 * parts, finding the bounds of its year and month, naming months and formatting. The tests are
 * mostly tables whose inputs come from Ymd and At, and encoded dates are compared as text through
 * Iso. Two leap rules meet here: EsBisiesto goes by four alone, while the runtime's encoding
 * follows the real calendar, and the century rows pin down where they differ.
 */
#include "CalendarTestDates.h"
#include "library/calendar/GnCalendar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace calendar_test;

TEST(CalendarPrimitives, YearMonthDayDecodeToTheNearestMillisecond)
{
    // A day has 86400000 milliseconds, so the two New Year rows lie a fraction of a millisecond
    // before midnight. At 0.4 ms the value rounds up to 1 January 2024; at 0.6 ms it rounds to
    // 23:59:59.999 and is still 31 December 2023.
    struct Row
    {
        const char *name;
        TDateTime value;
        uint16_t year, month, day;
    } rows[] = {
        {"plain date", Ymd(2023, 2, 10), 2023, 2, 10},
        {"afternoon", At(2024, 2, 29, 14, 30), 2024, 2, 29},
        {"0.4 ms before New Year", Ymd(2024, 1, 1) - 0.4 / 86400000.0, 2024, 1, 1},
        {"0.6 ms before New Year", Ymd(2024, 1, 1) - 0.6 / 86400000.0, 2023, 12, 31},
        {"first day", Ymd(1, 1, 1), 1, 1, 1},
        {"last day", At(9999, 12, 31, 23, 59, 59, 999), 9999, 12, 31},
        {"not a number reads as day 0", std::numeric_limits<double>::quiet_NaN(), 1899, 12, 30},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GnCalendar::Year(r.value), r.year);
        EXPECT_EQ(GnCalendar::Month(r.value), r.month);
        EXPECT_EQ(GnCalendar::Day(r.value), r.day);
    }
}

// 1900 and 2100 count as leap years here although the real calendar gives them 28 days in
// February. EncodeDateC clamps by this rule, so correcting it would change which dates that
// function refuses.
TEST(CalendarPrimitives, EsBisiestoIsDivisibilityByFour)
{
    EXPECT_TRUE(GnCalendar::EsBisiesto(1900));
    EXPECT_TRUE(GnCalendar::EsBisiesto(2000));
    EXPECT_TRUE(GnCalendar::EsBisiesto(2100));
    EXPECT_TRUE(GnCalendar::EsBisiesto(2024));
    EXPECT_FALSE(GnCalendar::EsBisiesto(2023));
    EXPECT_FALSE(GnCalendar::EsBisiesto(2022));
}

TEST(CalendarPrimitives, EncodeDateCNormalisesTheMonthAndClampsTheDay)
{
    // The month is brought into 1 to 12 first, carrying the year, and the day is clamped
    // afterwards. Month 14 of 2023 becomes February 2024, so day 31 becomes 29. Month -12 needs
    // two years added, -12 + 24 = 12, which gives December 2021. Clamping serves days up to 31
    // only: 32, 0 and -1 are left as they are and the encoding refuses them. 30 February 2100 is
    // clamped to 29, a day that does not exist, and fails as well.
    struct Row
    {
        const char *name;
        int16_t year, month, day;
        std::optional<std::string> expected; // none: the encoding fails
    } rows[] = {
        {"month 14 is February of the next year", 2023, 14, 31, "2024-02-29 00:00:00.000"},
        {"month 0 is December before", 2023, 0, 15, "2022-12-15 00:00:00.000"},
        {"month -12 is December two years before", 2023, -12, 31, "2021-12-31 00:00:00.000"},
        {"month -11 is January before", 2023, -11, 1, "2022-01-01 00:00:00.000"},
        {"month 13 is January after", 2023, 13, 1, "2024-01-01 00:00:00.000"},
        {"month 25 is January two years after", 2023, 25, 1, "2025-01-01 00:00:00.000"},
        {"30 February 2023", 2023, 2, 30, "2023-02-28 00:00:00.000"},
        {"29 February 2023", 2023, 2, 29, "2023-02-28 00:00:00.000"},
        {"31 February 2024", 2024, 2, 31, "2024-02-29 00:00:00.000"},
        {"31 April", 2023, 4, 31, "2023-04-30 00:00:00.000"},
        {"31 June", 2023, 6, 31, "2023-06-30 00:00:00.000"},
        {"31 September", 2023, 9, 31, "2023-09-30 00:00:00.000"},
        {"31 November", 2023, 11, 31, "2023-11-30 00:00:00.000"},
        {"31 January stays", 2023, 1, 31, "2023-01-31 00:00:00.000"},
        {"32 April", 2023, 4, 32, std::nullopt},
        {"0 May", 2023, 5, 0, std::nullopt},
        {"-1 May", 2023, 5, -1, std::nullopt},
        {"32 February", 2023, 2, 32, std::nullopt},
        {"30 February 2100 (leap only for the library)", 2100, 2, 30, std::nullopt},
        {"29 February 1900", 1900, 2, 29, std::nullopt},
        {"28 February 2100", 2100, 2, 28, "2100-02-28 00:00:00.000"},
        {"year 0", 1, 0, 1, std::nullopt},
        {"year 10000", 9999, 13, 1, std::nullopt},
        {"largest parts", 32767, 32767, 32767, std::nullopt},
        {"smallest parts", -32768, -32768, -32768, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Rows without an expected text must throw. Among them, month 0 of year 1 falls in year 0
        // and month 13 of 9999 in year 10000, both outside the years that can be encoded.
        if (r.expected)
            EXPECT_EQ(Iso(GnCalendar::EncodeDateC(r.year, r.month, r.day)), *r.expected);
        else
            EXPECT_THROW(GnCalendar::EncodeDateC(r.year, r.month, r.day), rtl::EConvertError);
    }
}

TEST(CalendarPrimitives, YearAndMonthBoundsDropTheTime)
{
    // The upper bounds are midnight at the start of the last day, not its end. For 30 April 23:59
    // the result is 30 April 00:00, so a value with a time on that day is greater than its own
    // month's bound. The December 9999 row rules out finding the month's end by way of the
    // following month, which would need year 10000.
    struct Row
    {
        const char *name;
        TDateTime value;
        TDateTime enero, diciembre, primero, ultimo;
    } rows[] = {
        {"10 February 2023 14:30", At(2023, 2, 10, 14, 30), Ymd(2023, 1, 1), Ymd(2023, 12, 31),
         Ymd(2023, 2, 1), Ymd(2023, 2, 28)},
        {"31 January 2024", Ymd(2024, 1, 31), Ymd(2024, 1, 1), Ymd(2024, 12, 31), Ymd(2024, 1, 1),
         Ymd(2024, 1, 31)},
        {"February of a leap year", Ymd(2024, 2, 15), Ymd(2024, 1, 1), Ymd(2024, 12, 31),
         Ymd(2024, 2, 1), Ymd(2024, 2, 29)},
        {"February 2100 is not leap in the calendar", Ymd(2100, 2, 1), Ymd(2100, 1, 1),
         Ymd(2100, 12, 31), Ymd(2100, 2, 1), Ymd(2100, 2, 28)},
        {"30 April 23:59", At(2023, 4, 30, 23, 59), Ymd(2023, 1, 1), Ymd(2023, 12, 31),
         Ymd(2023, 4, 1), Ymd(2023, 4, 30)},
        {"December 9999", At(9999, 12, 10, 12, 0), Ymd(9999, 1, 1), Ymd(9999, 12, 31),
         Ymd(9999, 12, 1), Ymd(9999, 12, 31)},
        {"January of year 1", Ymd(1, 1, 1), Ymd(1, 1, 1), Ymd(1, 12, 31), Ymd(1, 1, 1),
         Ymd(1, 1, 31)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Exact comparison of floating-point dates works here because the results are whole days.
        EXPECT_EQ(GnCalendar::EneroPrimero(r.value), r.enero);
        EXPECT_EQ(GnCalendar::DiciembreUltimo(r.value), r.diciembre);
        EXPECT_EQ(GnCalendar::PrimerDiaDelMes(r.value), r.primero);
        EXPECT_EQ(GnCalendar::UltimoDiaDelMes(r.value), r.ultimo);
    }
}

TEST(CalendarPrimitives, NombreMesFullOnlyForCapitalC)
{
    struct Row
    {
        int16_t month;
        const char *full, *abbreviated;
    } rows[] = {
        {1, "ENERO", "ENE"},    {2, "FEBRERO", "FEB"},    {3, "MARZO", "MAR"},
        {4, "ABRIL", "ABR"},    {5, "MAYO", "MAY"},       {6, "JUNIO", "JUN"},
        {7, "JULIO", "JUL"},    {8, "AGOSTO", "AGO"},     {9, "SEPTIEMBRE", "SEP"},
        {10, "OCTUBRE", "OCT"}, {11, "NOVIEMBRE", "NOV"}, {12, "DICIEMBRE", "DIC"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.month);
        // Only capital C gives the full name. Any other letter tried here, small c included, gives
        // the first three letters.
        EXPECT_EQ(GnCalendar::NombreMes(r.month, u'C'), QLatin1String(r.full));
        EXPECT_EQ(GnCalendar::NombreMes(r.month, u'c'), QLatin1String(r.abbreviated));
        EXPECT_EQ(GnCalendar::NombreMes(r.month, u'A'), QLatin1String(r.abbreviated));
    }
    // Months outside 1 to 12 give an empty text and no error. QString treats a null and an empty
    // text as equal, so either one passes.
    for (int16_t month : {int16_t(0), int16_t(13), int16_t(-1), int16_t(32767), int16_t(-32768)}) {
        SCOPED_TRACE(month);
        EXPECT_EQ(GnCalendar::NombreMes(month, u'C'), QString());
        EXPECT_EQ(GnCalendar::NombreMes(month, u'x'), QString());
    }
}

TEST(CalendarPrimitives, FormatearFechaLowerCasesThePattern)
{
    // Keeps separators and month names independent of the machine's locale; MMMM would otherwise
    // not reliably give "March". It has to be a named variable, since the settings are restored
    // when it is destroyed.
    const rtl::ScopedFormatSettings pinned(rtl::FormatSettings::Invariant());
    const TDateTime value = At(2023, 3, 5, 14, 7, 9);
    // The whole pattern is lowered before it is used, quoted text included. "D-M-YY" works as
    // "d-m-yy" and gives 5-3-23, AM/PM yields a small pm, and the quoted ÉPOCA comes out as Época.
    struct Row
    {
        const char *pattern, *expected;
    } rows[] = {
        {"DD/MM/YYYY", "05/03/2023"},
        {"dd/mm/yyyy", "05/03/2023"},
        {"D-M-YY", "5-3-23"},
        {"HH:NN:SS", "14:07:09"},
        {"hh:nn AM/PM", "02:07 pm"},
        {"h A/P", "2 p"},
        {"MMMM", "March"},
        // Only ASCII capitals change: an accented capital is copied as written.
        {"\"ÉPOCA\" YYYY", "Época 2023"},
        {"É yyyy", "É 2023"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(GnCalendar::FormatearFecha(value, QString::fromUtf8(r.pattern)),
                  QString::fromUtf8(r.expected));
    }
}
