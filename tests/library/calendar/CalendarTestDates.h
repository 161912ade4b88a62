#pragma once

#include "platform/rtl/DateTime.h"

#include <QString>
#include <ostream>
#include <string>

// Texts in failure messages as text, not as 16-bit code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Dates for the calendar tests, built by the runtime's own encoding, and a
// readable form for comparing results to the values written in the tables.
namespace calendar_test {

inline rtl::TDateTime Ymd(int y, int m, int d)
{
    return rtl::EncodeDate(y, m, d);
}

inline rtl::TDateTime At(int y, int m, int d, int h, int n, int s = 0, int ms = 0)
{
    return rtl::EncodeDate(y, m, d) + rtl::EncodeTime(h, n, s, ms);
}

// "2023-02-28 00:00:00.000"
inline std::string Iso(rtl::TDateTime value)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour,
                             d.minute, d.second, d.msec)
        .toStdString();
}

} // namespace calendar_test
