#include "ExactDecimal.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rtl {

namespace {

// glibc's printf converts long doubles exactly and rounds in the current
// (nearest, ties to even) mode; it serves every value the fast path cannot.
void viaPrintf(long double magnitude, int n, DecimalDigits &out)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.*Le", n - 1, magnitude);
    const char *p = buf;
    out.count = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out.digits[out.count++] = *p;
    int exp = 0;
    bool negExp = false;
    if (*p == 'e') {
        ++p;
        if (*p == '-' || *p == '+')
            negExp = *p++ == '-';
        for (; *p >= '0' && *p <= '9'; ++p)
            exp = exp * 10 + (*p - '0');
    }
    out.exp = negExp ? -exp : exp;
}

// Values below 2^63 with at most 124 fraction bits: the whole part fits 64
// bits and the fraction, scaled by ten digit by digit, fits 128 bits, so
// every digit and the rounding decision are exact.
bool viaIntegers(long double magnitude, int n, DecimalDigits &out)
{
    if constexpr (LDBL_MANT_DIG > 64) {
        return false;
    } else {
        int e2;
        const long double f = std::frexp(magnitude, &e2); // magnitude = f * 2^e2
        const int shift = LDBL_MANT_DIG - e2;             // fraction bits
        if (shift <= LDBL_MANT_DIG - 63 || shift > 124)
            return false;
        using u128 = unsigned __int128;
        const uint64_t mantissa = uint64_t(std::ldexp(f, LDBL_MANT_DIG));
        const uint64_t whole = shift >= 64 ? 0 : mantissa >> shift;
        const u128 mask = (u128(1) << shift) - 1;
        u128 frac = u128(mantissa) & mask;

        char buf[64];
        int count = 0;
        int exp = -1;
        if (whole > 0) {
            char rev[24];
            int k = 0;
            for (uint64_t w = whole; w > 0; w /= 10)
                rev[k++] = char('0' + w % 10);
            exp = k - 1;
            while (k > 0)
                buf[count++] = rev[--k];
        }
        // One digit beyond n decides the rounding; anything after it is the
        // sticky remainder.
        bool sticky = false;
        if (count > n + 1) {
            for (int i = n + 1; i < count; ++i)
                sticky |= buf[i] != '0';
            count = n + 1;
        }
        while (count < n + 1) {
            frac *= 10;
            const char d = char('0' + int(frac >> shift));
            frac &= mask;
            if (count == 0 && d == '0') {
                --exp; // a leading zero of a magnitude below one
                continue;
            }
            buf[count++] = d;
        }
        sticky |= frac != 0;

        const char next = buf[n];
        bool up = next > '5' || (next == '5' && (sticky || (buf[n - 1] - '0') % 2 == 1));
        for (int i = n - 1; up && i >= 0; --i) {
            if (buf[i] == '9') {
                buf[i] = '0';
            } else {
                ++buf[i];
                up = false;
            }
        }
        if (up) { // 9.99 became 10.0
            buf[0] = '1';
            ++exp;
        }
        for (int i = 0; i < n; ++i)
            out.digits[i] = buf[i];
        out.count = n;
        out.exp = exp;
        return true;
    }
}

} // namespace

void ExactDecimalDigits(long double magnitude, int n, DecimalDigits &out)
{
    if (!viaIntegers(magnitude, n, out))
        viaPrintf(magnitude, n, out);
}

} // namespace rtl
