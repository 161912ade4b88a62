#pragma once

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
bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12

// Encoding fails with EConvertError unless 1 <= year <= 9999, 1 <= month
// <= 12, 1 <= day <= the month's length; the time unless hour < 24,
// minute < 60, second < 60, millisecond < 1000.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);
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
void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day);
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

} // namespace rtl
