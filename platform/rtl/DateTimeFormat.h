#pragma once

#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>

namespace rtl {

// The runtime's date-time pattern language (letters in either case): d dd
// ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after an hour element), yy
// yyyy, h hh, n nn, s ss, z zzz, c, t tt, am/pm and a/p (12-hour clock,
// printed in the case written), / and : as the regional separators, quoted
// text, anything else copied. An empty pattern means "c".
QString FormatDateTime(const QString &pattern, TDateTime value,
                       const FormatSettings &fs = FormatSettings::Current());

} // namespace rtl
