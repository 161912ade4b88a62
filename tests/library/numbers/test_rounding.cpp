#include "library/numbers/ExtendedMath.h"
#include "library/numbers/GnNumbers.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Distance between a and b in units of the last place of b (extended).
long double UlpsApart(long double a, long double b)
{
    const long double ulp =
        std::nextafter(std::fabs(b), std::numeric_limits<long double>::infinity()) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

// Where the expected value is a whole number or the nearest extended to a
// decimal with the quotient of one division, results are compared bit for
// bit. Rows that multiply back by an inexact unit (10^-2) or go through the
// double quotient are checked to that precision.
enum class Check
{
    Exact,
    ExtendedUlps, // within 2 units in the last place of an extended
    DoubleQuotient
};

struct Row
{
    const char *name;
    long double (*call)();
    long double expected;
    Check check = Check::Exact;
};

void ExpectRow(const Row &row)
{
    SCOPED_TRACE(row.name);
    const long double got = row.call();
    switch (row.check) {
    case Check::Exact:
        EXPECT_EQ(got, row.expected) << static_cast<double>(got);
        break;
    case Check::ExtendedUlps:
        EXPECT_LE(UlpsApart(got, row.expected), 2.0L) << static_cast<double>(got);
        break;
    case Check::DoubleQuotient:
        EXPECT_LE(std::fabs(got - row.expected),
                  std::fabs(row.expected) * std::numeric_limits<double>::epsilon())
            << static_cast<double>(got);
        break;
    }
}

using G = GnNumbers;

TEST(Rounding, PublishedTable)
{
    const Row rows[] = {
        {"RedondearFloat 1234.56 p0", [] { return G::RedondearFloat(1234.56L, 0); }, 1235.0L},
        {"RedondearFloat 1234.56 p2", [] { return G::RedondearFloat(1234.56L, 2); }, 1200.0L},
        {"RedondearFloat 1250 p2", [] { return G::RedondearFloat(1250.0L, 2); }, 1300.0L},
        {"RedondearFloat 1249.99 p2", [] { return G::RedondearFloat(1249.99L, 2); }, 1200.0L},
        {"RedondearFloat 1234.5678 p-2", [] { return G::RedondearFloat(1234.5678L, -2); }, 1234.57L,
         Check::ExtendedUlps},
        {"RedondearFloat -1234.56 p0", [] { return G::RedondearFloat(-1234.56L, 0); }, -1234.0L},
        {"RedondearValor 1234.56/100 normal",
         [] { return G::RedondearValor(1234.56L, 100, trNormal); }, 1200.0L},
        {"RedondearValor 1234.56/100 arriba",
         [] { return G::RedondearValor(1234.56L, 100, trPorArriba); }, 1300.0L},
        {"RedondearValor 1234.56/100 abajo",
         [] { return G::RedondearValor(1234.56L, 100, trPorAbajo); }, 1200.0L},
        {"RedondearValor 1234.56/1000 arriba",
         [] { return G::RedondearValor(1234.56L, 1000, trPorArriba); }, 2000.0L},
        {"RedondearValor 1250/100 normal", [] { return G::RedondearValor(1250.0L, 100, trNormal); },
         1300.0L},
        {"RedondearValor 1200/100 arriba",
         [] { return G::RedondearValor(1200.0L, 100, trPorArriba); }, 1200.0L},
        {"RedondearValor -1234.56/100 normal",
         [] { return G::RedondearValor(-1234.56L, 100, trNormal); }, -1234.56L,
         Check::DoubleQuotient},
        {"RedondearValor -1234.56/100 arriba",
         [] { return G::RedondearValor(-1234.56L, 100, trPorArriba); }, -1234.56L,
         Check::DoubleQuotient},
        {"RedondearValor -1234.56/100 abajo",
         [] { return G::RedondearValor(-1234.56L, 100, trPorAbajo); }, -1234.56L,
         Check::DoubleQuotient},
        {"RedondearValor 2.5/1 normal", [] { return G::RedondearValor(2.5L, 1, trNormal); }, 3.0L},
        {"RedondearVenez 12.3456", [] { return G::RedondearVenez(12.3456L); }, 12.35L},
        {"RedondearVenez 12.3446", [] { return G::RedondearVenez(12.3446L); }, 12.35L},
        {"RedondearVenez 12.3444", [] { return G::RedondearVenez(12.3444L); }, 12.34L},
        {"RedondearVenez 12.996", [] { return G::RedondearVenez(12.996L); }, 13.0L},
        {"RedondearVenez 0.0046", [] { return G::RedondearVenez(0.0046L); }, 0.01L},
        {"RedondearVenez 1234.5", [] { return G::RedondearVenez(1234.5L); }, 1234.5L},
        {"RedondearVenez -12.3446", [] { return G::RedondearVenez(-12.3446L); }, -12.34L},
        {"RedondearVenez -12.3456", [] { return G::RedondearVenez(-12.3456L); }, -12.35L},
    };
    for (const Row &row : rows)
        ExpectRow(row);
}

// Decimal halves are not exact in binary. The expected values were worked
// out by hand from the exact binary value of each literal (the nearest
// extended to the decimal); where that value lies below the half, the
// result says so.
TEST(Rounding, DecimalHalves)
{
    const Row rows[] = {
        // x.xx5: the extended nearest 2.675 is just below it, 1.005 just above;
        // both must go up.
        {"RedondearVenez 2.675", [] { return G::RedondearVenez(2.675L); }, 2.68L},
        {"RedondearVenez 1.005", [] { return G::RedondearVenez(1.005L); }, 1.01L},
        {"RedondearVenez 0.285", [] { return G::RedondearVenez(0.285L); }, 0.29L},
        {"RedondearVenez 1.115", [] { return G::RedondearVenez(1.115L); }, 1.12L},
        {"RedondearVenez 100.005", [] { return G::RedondearVenez(100.005L); }, 100.01L},
        // Below zero: halves away from zero.
        {"RedondearVenez -2.675", [] { return G::RedondearVenez(-2.675L); }, -2.68L},
        {"RedondearVenez -1.005", [] { return G::RedondearVenez(-1.005L); }, -1.01L},
        // x.xxx5: the third decimal is rounded first, so 0.0045 goes up.
        {"RedondearVenez 0.0045", [] { return G::RedondearVenez(0.0045L); }, 0.01L},
        {"RedondearVenez 1.0045", [] { return G::RedondearVenez(1.0045L); }, 1.01L},
        {"RedondearVenez 0.0044", [] { return G::RedondearVenez(0.0044L); }, 0.0L},
        {"RedondearVenez 2.3445", [] { return G::RedondearVenez(2.3445L); }, 2.35L},
        {"RedondearVenez 1234.5645", [] { return G::RedondearVenez(1234.5645L); }, 1234.57L},
        // The extended nearest 12.3445 is 2.0e-19 below it: its hundredths
        // fraction rounds to the double 0.44999999999999995559, the third
        // decimal to 4, and the amount stays at 12.34.
        {"RedondearVenez 12.3445", [] { return G::RedondearVenez(12.3445L); }, 12.34L},
        {"RedondearVenez -12.3445", [] { return G::RedondearVenez(-12.3445L); }, -12.34L},
        // Above 2^31 the whole part must not pass through a 32-bit integer.
        {"RedondearVenez 3000000000.125", [] { return G::RedondearVenez(3000000000.125L); },
         3000000000.13L},
        {"RedondearVenez 5e12+0.3446", [] { return G::RedondearVenez(5000000000000.3446L); },
         5000000000000.35L},
        {"RedondearFloat 2.675 p-2", [] { return G::RedondearFloat(2.675L, -2); }, 2.68L,
         Check::ExtendedUlps},
        {"RedondearFloat 1.005 p-2", [] { return G::RedondearFloat(1.005L, -2); }, 1.01L,
         Check::ExtendedUlps},
        {"RedondearFloat 0.125 p-2", [] { return G::RedondearFloat(0.125L, -2); }, 0.13L,
         Check::ExtendedUlps},
        {"RedondearFloat 1.0005 p-3", [] { return G::RedondearFloat(1.0005L, -3); }, 1.001L,
         Check::ExtendedUlps},
        {"RedondearFloat -2.5 p0", [] { return G::RedondearFloat(-2.5L, 0); }, -2.0L},
        {"RedondearFloat 0.5 p0", [] { return G::RedondearFloat(0.5L, 0); }, 1.0L},
        {"RedondearFloat 0.4999 p0", [] { return G::RedondearFloat(0.4999L, 0); }, 0.0L},
        {"RedondearValor 0.5/1 normal", [] { return G::RedondearValor(0.5L, 1, trNormal); }, 1.0L},
        {"RedondearValor 149.99/100 normal",
         [] { return G::RedondearValor(149.99L, 100, trNormal); }, 100.0L},
        {"RedondearValor 150/100 normal", [] { return G::RedondearValor(150.0L, 100, trNormal); },
         200.0L},
        {"RedondearValor 1250/100 abajo",
         [] { return G::RedondearValor(1250.0L, 100, trPorAbajo); }, 1200.0L},
        {"RedondearValor 7/5 arriba", [] { return G::RedondearValor(7.0L, 5, trPorArriba); },
         10.0L},
    };
    for (const Row &row : rows)
        ExpectRow(row);
}

// The quotient is rounded to a double before its fraction is looked at, so
// an amount a hair above a multiple (far below double precision) counts as
// the multiple and does not go up to the next one.
TEST(Rounding, RedondearValorQuotientIsADouble)
{
    const long double justAbove = std::nextafter(300.0L, 1000.0L);
    ASSERT_GT(justAbove, 300.0L);
    EXPECT_EQ(GnNumbers::RedondearValor(justAbove, 100, trPorArriba), 300.0L);
    EXPECT_EQ(GnNumbers::RedondearValor(justAbove, 100, trNormal), 300.0L);
}

TEST(Rounding, RedondearValorByZeroRaises)
{
    for (TTipoRedondeo mode : {trNormal, trPorArriba, trPorAbajo}) {
        try {
            GnNumbers::RedondearValor(1234.56L, 0, mode);
            ADD_FAILURE() << "no exception for mode " << int(mode);
        } catch (const rtl::Exception &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("RedondearValor: el número de redondeo no puede ser 0"));
        }
    }
}

TEST(Rounding, TipoRedondeoIsOneByte)
{
    static_assert(sizeof(TTipoRedondeo) == 1);
    EXPECT_EQ(int(trNormal), 0);
    EXPECT_EQ(int(trPorArriba), 1);
    EXPECT_EQ(int(trPorAbajo), 2);
}

// The whole part and the rounding behind every operation above, at the
// edges where a shortcut would break: halves, just below a whole number, the
// sign of zero, and magnitudes at and beyond the last fractional bit.
TEST(Rounding, ExtendedPrimitives)
{
    const long double belowOne = std::nextafter(1.0L, 0.0L);
    const long double twoTo63 = 9223372036854775808.0L;
    const long double halfBelow63 = 4611686018427387903.5L; // 2^62 - 0.5, exact
    struct Row
    {
        long double v, whole, nearestEven;
    };
    const Row rows[] = {
        {2.7L, 2.0L, 3.0L},
        {-2.7L, -2.0L, -3.0L},
        {0.5L, 0.0L, 0.0L},
        {1.5L, 1.0L, 2.0L},
        {2.5L, 2.0L, 2.0L},
        {-2.5L, -2.0L, -2.0L},
        {-3.5L, -3.0L, -4.0L},
        {belowOne, 0.0L, 1.0L},
        {-belowOne, -0.0L, -1.0L},
        {3.0L, 3.0L, 3.0L},
        {halfBelow63, 4611686018427387903.0L, 4611686018427387904.0L},
        {twoTo63, twoTo63, twoTo63},
        {-twoTo63 * 4.0L, -twoTo63 * 4.0L, -twoTo63 * 4.0L},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<double>(row.v));
        EXPECT_EQ(gnnumbers::WholePart(row.v), row.whole);
        EXPECT_EQ(gnnumbers::RoundHalfEven(row.v), row.nearestEven);
        EXPECT_EQ(gnnumbers::Fraction(row.v), row.v - row.whole);
    }
    // The whole part of a small negative is a negative zero, like the cut.
    EXPECT_TRUE(std::signbit(gnnumbers::WholePart(-0.3L)));
    EXPECT_TRUE(std::isnan(gnnumbers::WholePart(std::numeric_limits<long double>::quiet_NaN())));
}

} // namespace
