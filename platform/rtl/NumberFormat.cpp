#include "NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace rtl {

namespace {

// Decimal digits of a finite, non-zero magnitude: value = d[0].d[1]d[2]...
// x 10^exp. The digits hold no leading zero.
struct DecimalDigits
{
    char d[40];
    int count = 0;
    int exp = 0;
};

// The exact binary value rounded once to n (1..36) significant digits, ties
// to even: glibc's printf converts long doubles exactly and rounds in the
// current (nearest-even) mode.
void exactDigits(long double magnitude, int n, DecimalDigits &out)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.*Le", n - 1, magnitude);
    const char *p = buf;
    out.count = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out.d[out.count++] = *p;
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

void appendExponent(QString &out, int exp, bool alwaysSign, int minDigits)
{
    if (exp < 0)
        out += u'-';
    else if (alwaysSign)
        out += u'+';
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%d", exp < 0 ? -exp : exp);
    for (int i = n; i < minDigits; ++i)
        out += u'0';
    for (int i = 0; i < n; ++i)
        out += QChar(buf[i]);
}

} // namespace

QString FloatToStrGeneral(long double value, const FormatSettings &fs, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    if (precision < 1 || precision > 15)
        precision = 15;

    DecimalDigits dd;
    exactDigits(std::fabs(value), precision, dd);
    int count = dd.count;
    while (count > 1 && dd.d[count - 1] == '0')
        --count;

    QString out;
    out.reserve(count + 8);
    if (value < 0)
        out += u'-';
    const int exp = dd.exp;
    if (exp < precision && exp >= -5) {
        if (exp < 0) {
            out += u'0';
            out += fs.DecimalSeparator;
            for (int i = -1; i > exp; --i)
                out += u'0';
            for (int i = 0; i < count; ++i)
                out += QChar(dd.d[i]);
        } else {
            for (int i = 0; i <= exp; ++i)
                out += QChar(i < count ? dd.d[i] : '0');
            if (count > exp + 1) {
                out += fs.DecimalSeparator;
                for (int i = exp + 1; i < count; ++i)
                    out += QChar(dd.d[i]);
            }
        }
        return out;
    }
    out += QChar(dd.d[0]);
    if (count > 1) {
        out += fs.DecimalSeparator;
        for (int i = 1; i < count; ++i)
            out += QChar(dd.d[i]);
    }
    out += u'E';
    appendExponent(out, exp, false, 1);
    return out;
}

} // namespace rtl
