#pragma once

#include "platform/rtl/DateTime.h"

#include <QChar>
#include <cstdint>

// Small helpers shared by the calendar sources; not part of the library's
// interface.
namespace calendar_detail {

// Unit and calendar letters: only a..z fold to capitals.
inline QChar FoldAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

// The value reduced to signed 16 bits, as a 16-bit register would hold it
// (two's complement wrap). Unsigned conversions keep it free of overflow.
inline int16_t WrapSmallInt(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}

// EncodeDateC's work, inline for the month and year steps of SumaAFecha.
// The month is normalised into the year (wider than 16 bits on purpose:
// every year this can reach outside the 16-bit range is refused by the
// encoding anyway), then a day past the month's end is brought back to it.
inline rtl::TDateTime EncodeNormalizedDate(int16_t year16, int16_t month16, int16_t day16)
{
    const int monthsFromJanuary = month16 - 1;
    int yearShift = monthsFromJanuary / 12;
    int monthIndex = monthsFromJanuary % 12;
    if (monthIndex < 0) {
        monthIndex += 12;
        --yearShift;
    }
    const int year = year16 + yearShift;
    const int month = monthIndex + 1;

    int day = day16;
    if (month == 2 && day >= 29 && day <= 31)
        day = year % 4 == 0 ? 29 : 28; // EsBisiesto, on a year that may be negative
    else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31)
        day = 30;
    return rtl::EncodeDate(year, month, day);
}

} // namespace calendar_detail
