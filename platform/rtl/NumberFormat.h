#pragma once

#include "FormatSettings.h"

#include <QString>

namespace rtl {

// The runtime's number pattern language: 0 and # digit placeholders, '.'
// the decimal point, ',' before it groups thousands, E+ E- e+ e- exponent,
// quoted text, up to three sections (positive; negative, printed without
// the minus; zero). The value is first brought to 18 significant digits,
// then rounded to the decimals of the section its sign selects, halves away
// from zero; a result of zero is printed as zero is. A negative value
// printed by the first section gets its minus before that section's whole
// text. An empty pattern gives the general form.
QString FormatFloat(const QString &pattern, long double value,
                    const FormatSettings &fs = FormatSettings::Current());

// The general form: rounded once to `precision` (at most 15) significant
// digits, ties to even, trailing zeros dropped; fixed notation while the
// whole part has at most `precision` digits and the magnitude is at least
// 0.00001, otherwise scientific ("1E-6", "1.5E20").
QString FloatToStrGeneral(long double value, const FormatSettings &fs = FormatSettings::Current(),
                          int precision = 15);

} // namespace rtl
