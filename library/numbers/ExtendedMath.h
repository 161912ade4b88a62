#pragma once

#include <cmath>
#include <limits>

// Whole part, fraction and round-half-even of extended values without the
// control-word switches that std::trunc and std::nearbyint cost on the x87
// unit (each switch stalls it; the rounding operations are on the hot path
// of every amount).
namespace gnnumbers {

// 2^(p-1) for a p-bit mantissa: from there on every value is whole, and a
// magnitude below it plus this constant lands where the unit in the last
// place is 1, so the sum is rounded to a whole number (nearest, ties to even,
// the default rounding mode).
constexpr long double WholeThreshold()
{
    long double v = 1.0L;
    for (int i = 1; i < std::numeric_limits<long double>::digits; ++i)
        v *= 2.0L;
    return v;
}

// The nearest whole number, a value exactly halfway going to the even one.
inline long double RoundHalfEven(long double v)
{
    constexpr long double big = WholeThreshold();
    const long double a = std::fabs(v);
    if (!(a < big)) // whole already, or not a number
        return v;
    return std::copysign((a + big) - big, v);
}

// v cut toward zero; keeps the sign of v (the whole part of -2.7 is -2).
inline long double WholePart(long double v)
{
    constexpr long double big = WholeThreshold();
    const long double a = std::fabs(v);
    if (!(a < big))
        return v;
    long double r = (a + big) - big;
    if (r > a)
        r -= 1.0L;
    return std::copysign(r, v);
}

// v minus its whole part: the sign of v (the fraction of -2.7 is -0.7).
inline long double Fraction(long double v)
{
    return v - WholePart(v);
}

} // namespace gnnumbers
