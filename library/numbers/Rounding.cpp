#include "GnNumbers.h"

#include "ExtendedMath.h"

#include "platform/rtl/Exception.h"

#include <cmath>

namespace {

// 10^p in extended precision. Up to 10^27 the power is exact in the 64-bit
// mantissa, so a negative power is one correctly rounded division.
long double PowerOfTen(int p)
{
    const int k = p < 0 ? -p : p;
    if (k > 27)
        return std::pow(10.0L, static_cast<long double>(p));
    long double m = 1.0L;
    for (int i = 0; i < k; ++i)
        m *= 10.0L;
    return p < 0 ? 1.0L / m : m;
}

} // namespace

using gnnumbers::Fraction;
using gnnumbers::WholePart;

long double GnNumbers::RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez)
{
    const long double u = PowerOfTen(pSmPotenciaDiez);
    const long double y = pExNumero / u;
    long double r = WholePart(y);
    // Below zero the fraction is never one half or more: negatives are cut.
    if (Fraction(y) >= 0.5L)
        r += 1.0L;
    return u * r;
}

long double GnNumbers::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                      TTipoRedondeo pTipoRedondeo)
{
    if (pNumeroDeRedondeo == 0)
        throw rtl::Exception(
            QStringLiteral("RedondearValor: el número de redondeo no puede ser 0"));
    const long double n = pNumeroDeRedondeo;
    // The quotient is a double: its last bits decide whether a multiple
    // counts as exact, so it must not keep the extended noise.
    const double q = static_cast<double>(pNumeroARedondear / n);
    const double whole = std::trunc(q);
    const double fraction = q - whole;
    double r = q;
    if (fraction > 0.0) {
        switch (pTipoRedondeo) {
        case trNormal:
            r = fraction >= 0.5 ? whole + 1.0 : whole;
            break;
        case trPorArriba:
            r = whole + 1.0;
            break;
        case trPorAbajo:
            r = whole;
            break;
        }
    }
    return n * static_cast<long double>(r);
}

long double GnNumbers::RedondearVenez(long double pExNumero)
{
    // The whole part stays in extended precision: no integer overflow above
    // 2^31, and the decimals are taken from an exact subtraction.
    const long double t = WholePart(pExNumero);
    const long double c = (pExNumero - t) * 100.0L;
    // The third decimal, rounded by the ones after it. Rounding the fraction
    // to a double first drops the representation error of decimal halves
    // (2.675 gives exactly 0.5 hundredths here).
    const double cFraction = static_cast<double>(Fraction(c));
    const long double d = gnnumbers::RoundHalfEven(static_cast<long double>(cFraction) * 10.0L);
    const long double x = d >= 5.0L ? t + (WholePart(c) + 1.0L) / 100.0L : pExNumero;
    const long double y = x * 100.0L;
    return (WholePart(y) + WholePart(Fraction(y) * 2.0L)) / 100.0L;
}
