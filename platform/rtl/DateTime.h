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

// The absolute difference in whole days, the fraction of a day dropped.
int64_t DaysBetween(TDateTime a, TDateTime b);

// Day number (days since 1899-12-30) of a civil date, no range checks.
int64_t DaysFromCivil(int64_t year, int month, int day);

} // namespace rtl
