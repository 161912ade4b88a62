#include "NumberReading.h"

#include "Exception.h"
#include "Strings.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace rtl {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// Reads an integer of at most `bits` bits (32 or 64). Decimal values must
// fit the signed range; hexadecimal ones are taken as their bit pattern.
bool readInteger(const QString &s, int bits, int64_t &result)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return false;

    const uint64_t patternMask = bits == 64 ? ~uint64_t(0) : 0xFFFFFFFFull;
    uint64_t value = 0;
    for (; i < n; ++i) {
        if (hex) {
            const int d = hexValue(s[i]);
            if (d < 0)
                return false;
            if (value > (patternMask >> 4))
                return false; // more than `bits` bits
            value = value << 4 | uint64_t(d);
        } else {
            if (!isDigit(s[i]))
                return false;
            const uint64_t d = s[i].unicode() - '0';
            // The magnitude never needs more than 2^63: stop before it wraps.
            if (value > (uint64_t(1) << 63) / 10)
                return false;
            value = value * 10 + d;
            if (value > (uint64_t(1) << 63))
                return false;
        }
    }

    if (hex) {
        if (negative)
            value = (0 - value) & patternMask;
        result = bits == 64 ? int64_t(value) : int64_t(int32_t(uint32_t(value)));
        return true;
    }
    const uint64_t limit = (uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
    if (value > limit)
        return false;
    result = negative ? int64_t(0 - value) : int64_t(value);
    return true;
}

QString quoted(const QString &s)
{
    return u'\'' + s + u'\'';
}

// A C-locale handle, so that the process locale never changes how the
// normalised digit text below is read.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// More significant digits than any extended value needs to round
// correctly; the rest only matter as "something non-zero follows".
constexpr int MaxSignificantDigits = 12000;
// Decimal exponents beyond which the result is certainly out of the
// extended range (about 1.19e4932) or certainly below its smallest
// subnormal (about 3.6e-4951).
constexpr int64_t OverflowExponent = 4934;
constexpr int64_t UnderflowExponent = -4960;
// Exponent digits stop counting here: anything larger is out of range anyway.
constexpr int64_t ExponentCap = 1000000000;

} // namespace

bool TryStrToInt(const QString &s, int32_t &result)
{
    int64_t v;
    if (!readInteger(s, 32, v))
        return false;
    result = int32_t(v);
    return true;
}

int32_t StrToInt(const QString &s)
{
    int32_t v;
    if (!TryStrToInt(s, v))
        throw EConvertError(quoted(s) + QStringLiteral(" no es un valor entero válido"));
    return v;
}

bool TryStrToInt64(const QString &s, int64_t &result)
{
    return readInteger(s, 64, result);
}

bool TryStrToFloat(const QString &s, long double &result, const FormatSettings &fs)
{
    qsizetype i = 0, n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    while (n > i && IsBlank(s[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    // The value is 0.<digits> x 10^exponent; leading zeros are not kept.
    QVarLengthArray<char, 64> digits;
    bool sticky = false, anyDigit = false, seenSeparator = false;
    int64_t exponent = 0;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            anyDigit = true;
            if (digits.isEmpty() && c == u'0') {
                if (seenSeparator)
                    --exponent;
                continue;
            }
            if (!seenSeparator)
                ++exponent;
            if (digits.size() < MaxSignificantDigits)
                digits.append(char(c.unicode()));
            else if (c != u'0')
                sticky = true;
        } else if (c == fs.DecimalSeparator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;

    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            ++i;
        }
        if (i == n)
            return false;
        int64_t e = 0;
        for (; i < n; ++i) {
            if (!isDigit(s[i]))
                return false;
            if (e < ExponentCap)
                e = e * 10 + (s[i].unicode() - '0');
        }
        exponent += negativeExponent ? -e : e;
    }
    if (i != n)
        return false;

    if (digits.isEmpty() || exponent < UnderflowExponent) {
        result = negative ? -0.0L : 0.0L;
        return true;
    }
    if (exponent > OverflowExponent)
        return false;

    long double v;
    // Up to 19 digits form an exact 64-bit mantissa and powers of ten up to
    // 10^27 are exact in extended precision, so one multiplication or
    // division rounds once, correctly: no text round trip is needed.
    const int64_t scale = exponent - digits.size();
    if (!sticky && digits.size() <= 19 && scale >= -27 && scale <= 27) {
        uint64_t mantissa = 0;
        for (char d : digits)
            mantissa = mantissa * 10 + uint64_t(d - '0');
        long double power = 1.0L;
        for (int64_t k = scale < 0 ? -scale : scale; k > 0; --k)
            power *= 10.0L;
        v = scale < 0 ? (long double)mantissa / power : (long double)mantissa * power;
    } else {
        QVarLengthArray<char, 96> text;
        text.append("0.", 2);
        text.append(digits.constData(), digits.size());
        if (sticky)
            text.append('1');
        char exponentText[24];
        const int len =
            std::snprintf(exponentText, sizeof exponentText, "e%lld", (long long)exponent);
        text.append(exponentText, len);
        text.append('\0');
        v = strtold_l(text.constData(), nullptr, cLocale());
    }
    if (std::isinf(v))
        return false;
    result = negative ? -v : v;
    return true;
}

long double StrToFloat(const QString &s, const FormatSettings &fs)
{
    long double v;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(quoted(s) + QStringLiteral(" no es un valor de punto flotante válido"));
    return v;
}

namespace {

enum class DateOrder
{
    DMY,
    MDY,
    YMD
};

// The first of the letters d, m and y in the short date format decides the
// order; quoted text does not count.
DateOrder dateOrder(const QString &shortDateFormat)
{
    QChar quote;
    for (QChar c : shortDateFormat) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'd':
            return DateOrder::DMY;
        case 'm':
            return DateOrder::MDY;
        case 'y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::DMY;
}

// A run of digits at i: its value (saturated, the caller checks the count)
// and how many digits it had.
bool readDigits(const QString &s, qsizetype &i, qsizetype end, int &value, int &count)
{
    value = 0;
    count = 0;
    while (i < end && isDigit(s[i])) {
        if (count < 9)
            value = value * 10 + (s[i].unicode() - '0');
        ++count;
        ++i;
    }
    return count > 0;
}

bool atChar(const QString &s, qsizetype i, qsizetype end, QChar c)
{
    return i < end && s[i] == c;
}

int currentYear()
{
    uint16_t y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// Two-digit years fall in the 100 years that start 50 years before the
// current one (with 2025 as the current year: 75 is 1975, 74 is 2074).
int expandYear(int twoDigits, int thisYear)
{
    const int first = thisYear - 50;
    int y = first / 100 * 100 + twoDigits;
    if (y < first)
        y += 100;
    return y;
}

// d/m/y, m/d/y or y/m/d in the regional order, or the first two of them
// in the current year.
bool readDate(const QString &s, qsizetype &i, qsizetype end, const FormatSettings &fs,
              TDateTime &result)
{
    int v[3], c[3];
    int parts = 0;
    qsizetype p = i;
    while (parts < 3) {
        if (!readDigits(s, p, end, v[parts], c[parts]))
            return false;
        ++parts;
        if (parts == 3 || !atChar(s, p, end, fs.DateSeparator) || p + 1 == end ||
            !isDigit(s[p + 1]))
            break;
        ++p;
    }
    if (parts < 2)
        return false;

    const DateOrder order = dateOrder(fs.ShortDateFormat);
    int day, month, year, dayDigits, monthDigits, yearDigits;
    if (parts == 2) {
        const bool dayFirst = order == DateOrder::DMY;
        day = v[dayFirst ? 0 : 1];
        dayDigits = c[dayFirst ? 0 : 1];
        month = v[dayFirst ? 1 : 0];
        monthDigits = c[dayFirst ? 1 : 0];
        year = currentYear();
        yearDigits = 4;
    } else {
        const int di = order == DateOrder::DMY ? 0 : order == DateOrder::MDY ? 1 : 2;
        const int mi = order == DateOrder::DMY ? 1 : order == DateOrder::MDY ? 0 : 1;
        const int yi = order == DateOrder::YMD ? 0 : 2;
        day = v[di];
        dayDigits = c[di];
        month = v[mi];
        monthDigits = c[mi];
        year = v[yi];
        yearDigits = c[yi];
    }
    if (dayDigits > 2 || monthDigits > 2 || (yearDigits != 2 && yearDigits != 4))
        return false;
    if (yearDigits == 2)
        year = expandYear(year, currentYear());
    if (!TryEncodeDate(year, month, day, result))
        return false;
    i = p;
    return true;
}

// Case-insensitive match of a non-empty marker at i.
bool atMarker(const QString &s, qsizetype i, qsizetype end, const QString &marker)
{
    if (marker.isEmpty() || end - i < marker.size())
        return false;
    return QStringView(s).mid(i, marker.size()).compare(marker, Qt::CaseInsensitive) == 0;
}

// h[:n[:s[.z]]] with the regional time separator, then an optional AM/PM
// marker (the regional ones or the English ones); nothing may follow. A
// time alone needs a separator or a marker, so that a bare number is
// never a time.
bool readTime(const QString &s, qsizetype i, qsizetype end, const FormatSettings &fs, bool alone,
              TDateTime &result)
{
    int part[4] = {0, 0, 0, 0}, count;
    int parts = 0;
    if (!readDigits(s, i, end, part[0], count) || count > 2)
        return false;
    parts = 1;
    while (parts < 3 && atChar(s, i, end, fs.TimeSeparator)) {
        ++i;
        if (!readDigits(s, i, end, part[parts], count) || count > 2)
            return false;
        ++parts;
    }
    if (parts == 3 && (atChar(s, i, end, u'.') || atChar(s, i, end, fs.DecimalSeparator))) {
        ++i;
        if (!readDigits(s, i, end, part[3], count) || count > 3)
            return false;
    }
    qsizetype m = i;
    while (m < end && IsBlank(s[m]))
        ++m;
    // The longest marker wins, so that a regional "a" does not hide "am".
    int marker = 0; // 1 AM, 2 PM
    qsizetype markerSize = 0;
    const QString markers[] = {fs.TimeAMString, QStringLiteral("AM"), fs.TimePMString,
                               QStringLiteral("PM")};
    for (int k = 0; k < 4; ++k)
        if (markers[k].size() > markerSize && atMarker(s, m, end, markers[k])) {
            marker = k < 2 ? 1 : 2;
            markerSize = markers[k].size();
        }
    if (marker)
        i = m + markerSize;
    if (i != end || (alone && parts == 1 && !marker))
        return false;
    int hour = part[0];
    if (marker) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (marker == 2 ? 12 : 0);
    }
    return TryEncodeTime(hour, part[1], part[2], part[3], result);
}

void trimmedBounds(const QString &s, qsizetype &begin, qsizetype &end)
{
    begin = 0;
    end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
}

} // namespace

bool TryStrToDate(const QString &s, TDateTime &result, const FormatSettings &fs)
{
    qsizetype i, end;
    trimmedBounds(s, i, end);
    TDateTime date;
    if (!readDate(s, i, end, fs, date) || i != end)
        return false;
    result = date;
    return true;
}

bool TryStrToDateTime(const QString &s, TDateTime &result, const FormatSettings &fs)
{
    qsizetype i, end;
    trimmedBounds(s, i, end);
    if (i == end)
        return false;
    const qsizetype begin = i;
    TDateTime date, time;
    if (readDate(s, i, end, fs, date)) {
        if (i == end) {
            result = date;
            return true;
        }
        if (IsBlank(s[i])) {
            while (IsBlank(s[i]))
                ++i; // the text ends in a non-blank
            if (readTime(s, i, end, fs, false, time)) {
                result = ComposeDateTime(date, time);
                return true;
            }
        }
    }
    if (!readTime(s, begin, end, fs, true, time))
        return false;
    result = time;
    return true;
}

TDateTime StrToDate(const QString &s, const FormatSettings &fs)
{
    TDateTime v;
    if (!TryStrToDate(s, v, fs))
        throw EConvertError(quoted(s) + QStringLiteral(" no es una fecha válida"));
    return v;
}

TDateTime StrToDateTime(const QString &s, const FormatSettings &fs)
{
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs))
        throw EConvertError(quoted(s) + QStringLiteral(" no es una fecha y hora válida"));
    return v;
}

} // namespace rtl
