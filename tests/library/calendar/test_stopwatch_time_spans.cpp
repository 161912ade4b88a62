/*
 * Checks the numbered stopwatches and the operations on spans of time. A stopwatch is started and
 * then read as the time elapsed since, in days; its start outlives the call and is shared between
 * data modules, so the tests keep to different stopwatch numbers. SumaATiempo moves a time of day
 * by an amount of one unit and must stay within that day, and TimeEllapsed writes the difference
 * of two instants as text.
 */
#include "CalendarTestDates.h"
#include "library/UGnLibre.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <limits>

using namespace calendar_test;

namespace {

// Stopwatch readings are elapsed times of a test's own few calls: far below
// an hour, never below zero.
constexpr double OneHour = 1.0 / 24;

// Returns the text of the error a call raises. The marker at the end matches no expected message,
// so a call that is wrongly accepted fails the comparison.
QString messageOf(uint8_t stopwatch, char16_t action)
{
    try {
        GnCalendar::Cronometro(stopwatch, action);
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(Stopwatch, StartThenReadGivesTheElapsedTime)
{
    const TDateTime before = rtl::Now();
    // Starting returns the start instant itself, which must therefore lie between the two readings
    // of the clock around it.
    const TDateTime started = GnCalendar::Cronometro(2, u'I');
    const TDateTime after = rtl::Now();
    EXPECT_GE(started, before);
    EXPECT_LE(started, after);

    const TDateTime elapsed = GnCalendar::Cronometro(2, u'R');
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, OneHour);

    // The named operations must behave as the 'I' and 'R' actions do.
    GnCalendar::IniciarCronometro(1);
    const TDateTime read = GnCalendar::GetTiempoCronometro(1);
    EXPECT_GE(read, 0);
    EXPECT_LT(read, OneHour);
}

TEST(Stopwatch, ANeverStartedStopwatchReadsTheCurrentDateTime)
{
    // No test starts stopwatch 3: its start is still 0.
    const TDateTime before = rtl::Now();
    // Elapsed time is now minus the start, and now minus 0 is the current date and time. Starting
    // stopwatch 3 in another test of this program could break this one.
    const TDateTime read = GnCalendar::GetTiempoCronometro(3);
    const TDateTime after = rtl::Now();
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

TEST(Stopwatch, StartTimesAreSharedByEveryDataModule)
{
    TDtmGnLibre first, second;
    first.IniciarCronometro(4);
    const TDateTime read = second.GetTiempoCronometro(4);
    EXPECT_GE(read, 0);
    EXPECT_LT(read, OneHour);
}

TEST(Stopwatch, RefusesUnknownActionsAndNumbersWithoutTouchingTheStart)
{
    // Gives the refused calls below a recent start that they could damage.
    GnCalendar::IniciarCronometro(5);
    const QString badAction = QStringLiteral("Accion inválida para la función Cronometro");
    EXPECT_EQ(messageOf(5, u'X'), badAction);
    // Action letters are case-sensitive, unlike the units of SumaATiempo.
    EXPECT_EQ(messageOf(5, u'i'), badAction);
    EXPECT_EQ(messageOf(5, u'r'), badAction);
    EXPECT_EQ(messageOf(5, u'\0'), badAction);
    // The numbers just outside 1 to 5, and the largest the type holds. The actions used with them
    // are valid, so only the number can be the cause of the refusal.
    for (uint8_t n : {uint8_t(0), uint8_t(6), uint8_t(7), uint8_t(255)}) {
        SCOPED_TRACE(int(n));
        const QString expected =
            QStringLiteral("Número de cronómetro inválido para la función Cronometro: %1").arg(n);
        EXPECT_EQ(messageOf(n, u'I'), expected);
        EXPECT_EQ(messageOf(n, u'R'), expected);
    }
    EXPECT_THROW(GnCalendar::IniciarCronometro(0), rtl::Exception);
    EXPECT_THROW(GnCalendar::GetTiempoCronometro(6), rtl::Exception);
    // Had a refused call stored anything, this would read about now itself.
    const TDateTime read = GnCalendar::GetTiempoCronometro(5);
    EXPECT_GE(read, 0);
    EXPECT_LT(read, OneHour);
}

TEST(TimeSpans, SumaATiempoCarriesAndBorrowsWithinTheDay)
{
    // The expected value is a time of day alone, even where the input carries a date: 10 May 2023
    // 08:15 plus 90 minutes is 495 + 90 = 585 minutes, 09:45.
    struct Row
    {
        const char *name;
        int16_t amount;
        char16_t unit;
        TDateTime time;
        TDateTime expected;
    } rows[] = {
        {"90 minutes", 90, u'M', At(2023, 5, 10, 8, 15), rtl::EncodeTime(9, 45, 0, 0)},
        {"90 minutes (m)", 90, u'm', At(2023, 5, 10, 8, 15), rtl::EncodeTime(9, 45, 0, 0)},
        {"1500 ms", 1500, u'L', rtl::EncodeTime(10, 0, 0, 800), rtl::EncodeTime(10, 0, 2, 300)},
        {"-10 minutes", -10, u'M', rtl::EncodeTime(8, 15, 0, 0), rtl::EncodeTime(8, 5, 0, 0)},
        {"-1 ms borrows", -1, u'L', rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(9, 59, 59, 999)},
        {"-600 minutes to midnight", -600, u'm', rtl::EncodeTime(10, 0, 0, 0), 0},
        {"13 hours", 13, u'h', rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(23, 0, 0, 0)},
        {"30 seconds", 30, u's', rtl::EncodeTime(23, 59, 15, 0), rtl::EncodeTime(23, 59, 45, 0)},
        {"largest amount of ms", 32767, u'L', 0, rtl::EncodeTime(0, 0, 32, 767)},
        // 86399 - 32768 seconds is 53631 seconds: 14:53:51.
        {"smallest amount of seconds", -32768, u'S', rtl::EncodeTime(23, 59, 59, 0),
         rtl::EncodeTime(14, 53, 51, 0)},
        {"another letter changes nothing, the date goes", 5, u'X', At(2023, 5, 10, 14, 20, 30, 250),
         rtl::EncodeTime(14, 20, 30, 250)},
        {"a digit is another letter", 5, u'1', rtl::EncodeTime(6, 0, 0, 0),
         rtl::EncodeTime(6, 0, 0, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Compared exactly, so the result must be the very value EncodeTime gives, with no
        // floating-point residue from the addition.
        EXPECT_EQ(GnCalendar::SumaATiempo(r.amount, r.unit, r.time), r.expected);
    }
}

TEST(TimeSpans, SumaATiempoFailsOutsideTheDay)
{
    // 24:00:15 is refused, not carried into the next day.
    EXPECT_THROW(GnCalendar::SumaATiempo(30, u'S', rtl::EncodeTime(23, 59, 45, 0)),
                 rtl::EConvertError);
    // Exactly 24:00 is already outside, whereas 13 hours from 10:00 reach 23:00 and are accepted.
    EXPECT_THROW(GnCalendar::SumaATiempo(14, u'H', rtl::EncodeTime(10, 0, 0, 0)),
                 rtl::EConvertError);
    EXPECT_THROW(GnCalendar::SumaATiempo(-1, u'L', At(2023, 5, 10, 0, 0)), rtl::EConvertError);
    // -600 minutes land on midnight and are accepted; one more is -1 minute.
    EXPECT_THROW(GnCalendar::SumaATiempo(-601, u'M', rtl::EncodeTime(10, 0, 0, 0)),
                 rtl::EConvertError);
    // 32767 hours are 117,961,200,000 ms, beyond 32 bits; a product that wrapped could land within
    // the day and go unnoticed.
    EXPECT_THROW(GnCalendar::SumaATiempo(32767, u'H', 0), rtl::EConvertError);
    EXPECT_THROW(GnCalendar::SumaATiempo(-32768, u'H', 0), rtl::EConvertError);
}

TEST(TimeSpans, TimeEllapsedCutsEachPartTowardZero)
{
    const TDateTime ten = At(2023, 1, 1, 10, 0);
    // A reversed span carries the minus sign on each part that is not zero. 59.9996 seconds must
    // stay 59 although it rounds to 60.000 at the millisecond, while five seconds must not become
    // 4 when the stored values differ by slightly less.
    struct Row
    {
        const char *name;
        TDateTime start, end;
        const char *expected;
    } rows[] = {
        {"a day and a half", 44927.0, 44928.5, "1D:12H:0M:0S."},
        {"0.0625 days", 44927.5, 44927.5625, "0D:1H:30M:0S."},
        {"0.0625 days reversed", 44927.5625, 44927.5, "0D:-1H:-30M:0S."},
        {"59.9996 seconds is cut", ten, ten + 59.9996 / 86400, "0D:0H:0M:59S."},
        {"an exact five seconds", ten, At(2023, 1, 1, 10, 0, 5), "0D:0H:0M:5S."},
        {"1 day 2 hours 3 minutes 4 seconds", ten, At(2023, 1, 2, 12, 3, 4), "1D:2H:3M:4S."},
        {"the same reversed", At(2023, 1, 2, 12, 3, 4), ten, "-1D:-2H:-3M:-4S."},
        {"milliseconds are dropped", ten, At(2023, 1, 1, 10, 0, 1, 999), "0D:0H:0M:1S."},
        {"no time", ten, ten, "0D:0H:0M:0S."},
        {"the whole calendar", rtl::EncodeDate(1, 1, 1), rtl::EncodeDate(9999, 12, 31),
         "3652058D:0H:0M:0S."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GnCalendar::TimeEllapsed(r.start, r.end), QLatin1String(r.expected));
    }
}

TEST(TimeSpans, TimeEllapsedRefusesSpansItCannotCount)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(GnCalendar::TimeEllapsed(nan, 0), rtl::EConvertError);
    EXPECT_THROW(GnCalendar::TimeEllapsed(0, inf), rtl::EConvertError);
    EXPECT_THROW(GnCalendar::TimeEllapsed(-1e300, 1e300), rtl::EConvertError);
    // One billion days is refused; the largest count accepted here is one day less, in either
    // direction.
    EXPECT_THROW(GnCalendar::TimeEllapsed(0, 1e9), rtl::EConvertError);
    EXPECT_EQ(GnCalendar::TimeEllapsed(0, 999999999), QStringLiteral("999999999D:0H:0M:0S."));
    EXPECT_EQ(GnCalendar::TimeEllapsed(999999999, 0), QStringLiteral("-999999999D:0H:0M:0S."));
}
