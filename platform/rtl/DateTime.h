#pragma once

#include <cmath>
#include <cstdint>

namespace rtl {

// Days since 30 December 1899 00:00; the fraction is the time of day. For a
// value below zero the fraction still counts forward from midnight of the
// (negative) day: -1.25 is 29 December 1899 06:00.
using TDateTime = double;
using TDate = double;

constexpr int64_t MSecsPerDay = 86400000;
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;

// Gregorian (proleptic) rules.
inline bool IsLeapYear(int year);
inline int DaysInMonth(int year, int month); // 0 for a month outside 1..12

// Encoding fails with EConvertError unless 1 <= year <= 9999, 1 <= month
// <= 12, 1 <= day <= the month's length; the time unless hour < 24,
// minute < 60, second < 60, millisecond < 1000.
inline bool TryEncodeDate(int year, int month, int day, TDateTime &result);
inline TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// A date plus a time of day, honouring the sign rule above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Decoding first brings the value to the nearest millisecond (ties to
// even, in extended precision): a value less than half a millisecond
// before midnight decodes as the next day. Values outside the years
// 1..9999 (and NaN) are clamped to that range, so decoding never fails.
struct DecodedDateTime
{
    uint16_t year, month, day, hour, minute, second, msec;
};
DecodedDateTime DecodeDateTime(TDateTime value);
inline void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day);
void DecodeTime(TDateTime value, uint16_t &hour, uint16_t &minute, uint16_t &second,
                uint16_t &msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The local date and time now; today at midnight.
TDateTime Now();
TDateTime Date();

// The instant a value stands for, in whole milliseconds from 30 December
// 1899 00:00 on one time line: the value rounded to the nearest millisecond
// as decoding rounds it, a negative value's fraction counted forward from
// midnight of its day (-1.25, 29 December 1899 06:00, is -64,800,000). Not
// clamped to the calendar's years. False, and `ms` untouched, for a value
// that is not a number or lies 2^61 ms (about 2.7 * 10^10 days) or more from
// day 0, where whole milliseconds no longer fit a 64-bit difference.
bool TryInstantMs(TDateTime value, int64_t &ms);

// The absolute difference in whole days of the two instants (each taken
// to the millisecond, TryInstantMs), the fraction of a day dropped; so two
// instants with the same time of day are a whole number of days apart.
// Beyond TryInstantMs's range, the difference of the values themselves.
int64_t DaysBetween(TDateTime a, TDateTime b);

// Day number (days since 1899-12-30) of a civil date, no range checks.
int64_t DaysFromCivil(int64_t year, int month, int day);

// The date arithmetic above is defined here, so that the calendar and the
// formatting inline it: it sits in their inner loops, and a call across the
// shared library costs as much as the arithmetic. Callers built without
// math errno round with one instruction.
namespace detail {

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
inline Civil CivilFromDays(int64_t dayNumber)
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
inline int64_t DaysFromCheckedCivil(int year, int month, int day)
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
inline void Split(TDateTime value, int64_t &dayNumber, int64_t &msOfDay)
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
    // floating-point state, which nearbyintl does on every call.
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

[[noreturn]] void ThrowInvalidDate();

} // namespace detail

inline bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

inline int DaysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

inline bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < MinYear || year > MaxYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    result = (TDateTime)detail::DaysFromCheckedCivil(year, month, day);
    return true;
}

inline TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        detail::ThrowInvalidDate();
    return r;
}

inline void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day)
{
    int64_t dayNumber, ms;
    detail::Split(value, dayNumber, ms);
    const detail::Civil c = detail::CivilFromDays(dayNumber);
    year = uint16_t(c.year);
    month = uint16_t(c.month);
    day = uint16_t(c.day);
}

} // namespace rtl
