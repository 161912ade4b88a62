#include "ExactDecimal.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

using u128 = unsigned __int128;

// The x87 extended format's fields, read straight from its bytes (frexpl
// and ldexpl cost as much as the digits): a positive finite magnitude is
// mantissa / 2^shift.
void splitExtended(long double magnitude, uint64_t &mantissa, int &shift)
{
    static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10);
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &magnitude, sizeof magnitude);
    std::memcpy(&mantissa, raw, 8);
    uint16_t signAndExponent;
    std::memcpy(&signAndExponent, raw + 8, 2);
    shift = 16383 + 63 - (signAndExponent & 0x7FFF);
}

// Values below 2^63 with at most 124 fraction bits: the whole part fits 64
// bits and the fraction, scaled by ten digit by digit, fits 128 bits, so
// every digit and the rounding decision are exact.
bool viaIntegers(long double magnitude, int n, DecimalDigits &out)
{
    if constexpr (LDBL_MANT_DIG > 64) {
        return false;
    } else {
        uint64_t mantissa;
        int shift; // fraction bits
        splitExtended(magnitude, mantissa, shift);
        if (shift <= LDBL_MANT_DIG - 63 || shift > 124)
            return false;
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

constexpr uint64_t kPow10[20] = {1ULL,
                                 10ULL,
                                 100ULL,
                                 1000ULL,
                                 10000ULL,
                                 100000ULL,
                                 1000000ULL,
                                 10000000ULL,
                                 100000000ULL,
                                 1000000000ULL,
                                 10000000000ULL,
                                 100000000000ULL,
                                 1000000000000ULL,
                                 10000000000000ULL,
                                 100000000000000ULL,
                                 1000000000000000ULL,
                                 10000000000000000ULL,
                                 100000000000000000ULL,
                                 1000000000000000000ULL,
                                 10000000000000000000ULL};

// The `width` decimal digits of v (< 10^width), leading zeros included, two
// at a time.
void writeDigits(uint64_t v, int width, char *out)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    int i = width;
    while (i >= 2) {
        const unsigned r = unsigned(v % 100);
        v /= 100;
        i -= 2;
        out[i] = pairs[2 * r];
        out[i + 1] = pairs[2 * r + 1];
    }
    if (i == 1)
        out[0] = char('0' + v % 10);
}

// n <= 19 digits of a magnitude from about 10^-19 up to 2^63 in one step:
// with magnitude = mantissa / 2^shift and 10^exp <= magnitude < 10^(exp+1),
// the digits are mantissa x 10^(n-1-exp) / 2^shift rounded to a whole
// number, ties to even. The product of a 64-bit mantissa and at most 10^19
// fits 128 bits, so the quotient and the remainder that decides the
// rounding are exact.
bool viaProduct(long double magnitude, int n, DecimalDigits &out)
{
    if constexpr (LDBL_MANT_DIG > 64) {
        return false;
    } else {
        if (n > 19)
            return false;
        uint64_t mantissa;
        int shift; // fraction bits
        splitExtended(magnitude, mantissa, shift);
        if (shift <= 1 || shift > 124)
            return false;
        const uint64_t whole = shift >= 64 ? 0 : mantissa >> shift;
        int exp = 0;
        if (whole > 0) {
            while (exp < 19 && whole >= kPow10[exp + 1])
                ++exp;
        } else {
            // Below one: the first power k with mantissa x 10^k >= 2^shift.
            for (exp = -1;; --exp) {
                if (-exp > 19)
                    return false;
                if ((u128(mantissa) * kPow10[-exp]) >> shift)
                    break;
            }
        }
        const int power = n - 1 - exp;
        if (power < 0 || power > 19)
            return false;
        const u128 product = u128(mantissa) * kPow10[power];
        u128 q = product >> shift;
        const u128 rest = product & ((u128(1) << shift) - 1);
        const u128 half = u128(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
        if (q == kPow10[n]) { // 9.99 became 10.0
            q = kPow10[n - 1];
            ++exp;
        }
        writeDigits(uint64_t(q), n, out.digits);
        out.count = n;
        out.exp = exp;
        return true;
    }
}

} // namespace

void ExactDecimalDigits(long double magnitude, int n, DecimalDigits &out)
{
    if (!viaProduct(magnitude, n, out) && !viaIntegers(magnitude, n, out))
        viaPrintf(magnitude, n, out);
}

} // namespace rtl
