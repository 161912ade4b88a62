#include "DateTime.h"

#include "Exception.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace rtl {

using detail::CivilFromDays;
using detail::Split;

void detail::ThrowInvalidDate()
{
    throw EConvertError(QStringLiteral("Argumento inválido para codificar una fecha"));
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
    Split(value, dayNumber, ms);
    const detail::Civil c = CivilFromDays(dayNumber);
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
    Split(value, dayNumber, ms);
    // Day 0 (1899-12-30) was a Saturday.
    return int(((dayNumber - 1) % 7 + 7) % 7) + 1;
}

TDateTime Now()
{
    // localtime_r reads the time zone once per process; QDateTime would
    // look at the zone file again on every call (a stat each time), which
    // shows when a log stamps each of thousands of rows.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (!localtime_r(&now.tv_sec, &local))
        throw EConvertError(QStringLiteral("No se pudo obtener la hora local"));
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                      int(now.tv_nsec / 1000000));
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
