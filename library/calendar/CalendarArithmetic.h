#pragma once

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

} // namespace calendar_detail
