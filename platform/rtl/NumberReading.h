#pragma once

#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>
#include <cstdint>

namespace rtl {

// Integer reading: optional leading spaces, an optional sign, then decimal
// digits, or a hexadecimal number introduced by $, 0x, 0X, x or X (up to 32
// bits, taken as its 32-bit pattern: $FFFFFFFF reads -1). Nothing may
// follow the digits; a decimal value outside 32 bits fails.
bool TryStrToInt(const QString &s, int32_t &result);
int32_t StrToInt(const QString &s); // EConvertError on failure
bool TryStrToInt64(const QString &s, int64_t &result);

// Decimal reading: optional blanks around, optional sign, digits with at
// most one regional decimal separator, optional exponent (E/e, sign,
// digits). No thousands separator, INF or NaN. A magnitude beyond the double
// range but within the extended one reads as an extended.
bool TryStrToFloat(const QString &s, long double &result,
                   const FormatSettings &fs = FormatSettings::Current());
long double StrToFloat(const QString &s, const FormatSettings &fs = FormatSettings::Current());

// Date reading under the regional short date format's order of day, month
// and year and the regional date separator; with StrToDateTime a time
// (h[:n[:s[.z]]], optional am/pm) may follow after a blank.
bool TryStrToDate(const QString &s, TDateTime &result,
                  const FormatSettings &fs = FormatSettings::Current());
TDateTime StrToDate(const QString &s, const FormatSettings &fs = FormatSettings::Current());
bool TryStrToDateTime(const QString &s, TDateTime &result,
                      const FormatSettings &fs = FormatSettings::Current());
TDateTime StrToDateTime(const QString &s, const FormatSettings &fs = FormatSettings::Current());

} // namespace rtl
