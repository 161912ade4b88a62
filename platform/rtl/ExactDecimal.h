#pragma once

namespace rtl {

// The significant decimal digits of a finite, non-zero magnitude, value =
// digits[0].digits[1]digits[2]... x 10^exp, with no leading zero.
struct DecimalDigits
{
    char digits[40];
    int count = 0;
    int exp = 0;
};

// The exact binary value of `magnitude` (finite, > 0) rounded once to `n`
// significant digits (1..36), ties to even. Trailing zeros are kept.
void ExactDecimalDigits(long double magnitude, int n, DecimalDigits &out);

} // namespace rtl
