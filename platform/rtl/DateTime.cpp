#include "DateTime.h"

#include "Exception.h"

#include <QDateTime>
#include <cmath>

namespace rtl {

namespace {
// Day numbers of 1 January 0001 and 31 December 9999.
constexpr int64_t FirstDay = -693593;
constexpr int64_t LastDay = 2958465;

struct Civil
{
    int64_t year;
    int month, day;
};

// Howard Hinnant's days-to-civil over the proleptic Gregorian calendar,
// shifted to the 1899-12-30 epoch. Only for the clamped day numbers of
// decoding, FirstDay..LastDay: days since 0000-03-01 are then positive and
// small, so the arithmetic is unsigned 32-bit, the cheapest division by a
// constant.
Civil civilFromDays(int64_t dayNumber)
{
    const uint32_t z = uint32_t(dayNumber - 25569 + 719468); // days since 0000-03-01
    const uint32_t era = z / 146097;
    const uint32_t doe = z - era * 146097;
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint32_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {int64_t(yoe + era * 400) + (month <= 2), month, day};
}

// DaysFromCivil for a date already checked to lie in the years 1..9999,
// in unsigned 32-bit arithmetic.
int64_t daysFromCheckedCivil(int year, int month, int day)
{
    const uint32_t y = uint32_t(year - (month <= 2)); // 0..9999
    const uint32_t era = y / 400;
    const uint32_t yoe = y - era * 400;
    const uint32_t doy =
        (153 * uint32_t(month > 2 ? month - 3 : month + 9) + 2) / 5 + uint32_t(day) - 1;
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return int64_t(era * 146097 + doe) - 719468 + 25569;
}

// Splits a value into its day number and millisecond of the day.
void split(TDateTime value, int64_t &dayNumber, int64_t &msOfDay)
{
    if (std::isnan(value))
        value = 0;
    const long double lo = (long double)FirstDay, hi = (long double)LastDay + 0.99999999L;
    long double v = value;
    if (v < lo - 1)
        v = lo - 1;
    if (v > hi)
        v = hi;
    // llrintl rounds ties to even in the default mode without saving the
    // floating-point state, which nearbyintl does on every call; this file
    // is built without math errno, so it is one x87 instruction.
    const int64_t ms = std::llrintl(v * (long double)MSecsPerDay);
    // The day toward zero, as the runtime does; unsigned division.
    const uint64_t magnitude = ms < 0 ? 0 - uint64_t(ms) : uint64_t(ms);
    const int64_t days = int64_t(magnitude / MSecsPerDay);
    dayNumber = ms < 0 ? -days : days;
    msOfDay = int64_t(magnitude % MSecsPerDay);
    if (dayNumber < FirstDay)
        dayNumber = FirstDay;
    if (dayNumber > LastDay)
        dayNumber = LastDay;
}
} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < MinYear || year > MaxYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    result = (TDateTime)daysFromCheckedCivil(year, month, day);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar una fecha"));
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        msec < 0 || msec >= 1000)
        return false;
    result = double(int64_t(hour) * 3600000 + minute * 60000 + second * 1000 + msec) /
             double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar una hora"));
    return r;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

DecodedDateTime DecodeDateTime(TDateTime value)
{
    int64_t dayNumber, ms;
    split(value, dayNumber, ms);
    const Civil c = civilFromDays(dayNumber);
    DecodedDateTime d;
    d.year = uint16_t(c.year);
    d.month = uint16_t(c.month);
    d.day = uint16_t(c.day);
    d.hour = uint16_t(ms / 3600000);
    d.minute = uint16_t(ms / 60000 % 60);
    d.second = uint16_t(ms / 1000 % 60);
    d.msec = uint16_t(ms % 1000);
    return d;
}

void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day)
{
    int64_t dayNumber, ms;
    split(value, dayNumber, ms);
    const Civil c = civilFromDays(dayNumber);
    year = uint16_t(c.year);
    month = uint16_t(c.month);
    day = uint16_t(c.day);
}

void DecodeTime(TDateTime value, uint16_t &hour, uint16_t &minute, uint16_t &second, uint16_t &msec)
{
    const DecodedDateTime d = DecodeDateTime(value);
    hour = d.hour;
    minute = d.minute;
    second = d.second;
    msec = d.msec;
}

int DayOfWeek(TDateTime value)
{
    int64_t dayNumber, ms;
    split(value, dayNumber, ms);
    // Day 0 (1899-12-30) was a Saturday.
    return int(((dayNumber - 1) % 7 + 7) % 7) + 1;
}

TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) +
           EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date()
{
    const QDate d = QDate::currentDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

bool TryInstantMs(TDateTime value, int64_t &ms)
{
    const long double scaled = (long double)value * MSecsPerDay;
    if (!(std::fabs(scaled) < 0x1p61L))
        return false;                             // NaN fails the comparison too
    const int64_t rounded = std::llrintl(scaled); // ties to even, as decoding
    // Below zero the day is cut toward zero and the time of day runs forward
    // from its midnight: -1.25 is day -1 plus 0.25.
    const int64_t timeOfDay = rounded % MSecsPerDay;
    ms = rounded < 0 ? rounded - 2 * timeOfDay : rounded;
    return true;
}

int64_t DaysBetween(TDateTime a, TDateTime b)
{
    int64_t msA, msB;
    if (TryInstantMs(a, msA) && TryInstantMs(b, msB)) {
        const int64_t diff = msA - msB; // |diff| < 2^62
        return (diff < 0 ? -diff : diff) / MSecsPerDay;
    }
    long double diff = (long double)a - (long double)b;
    if (std::isnan(diff))
        return 0;
    diff = diff < 0 ? -diff : diff;
    return diff >= 9.2e18L ? INT64_MAX : (int64_t)diff; // the cast cuts toward zero
}

} // namespace rtl
