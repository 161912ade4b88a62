#include "NumberFormat.h"

#include "ExactDecimal.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

namespace rtl {

namespace {

// Output gathered on the stack; one QString is made at the end.
class TextBuffer
{
public:
    TextBuffer &operator+=(QChar c)
    {
        m_text.append(c.unicode());
        return *this;
    }
    TextBuffer &operator+=(QStringView s)
    {
        m_text.append(s.utf16(), s.size());
        return *this;
    }
    QString toString() const
    {
        return QString(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size());
    }

private:
    QVarLengthArray<char16_t, 96> m_text;
};

void appendExponent(TextBuffer &out, int exp, bool alwaysSign, int minDigits)
{
    if (exp < 0)
        out += u'-';
    else if (alwaysSign)
        out += u'+';
    char16_t rev[12];
    int n = 0;
    for (unsigned e = exp < 0 ? 0u - unsigned(exp) : unsigned(exp); n == 0 || e > 0; e /= 10)
        rev[n++] = char16_t(u'0' + e % 10);
    for (int i = n; i < minDigits; ++i)
        out += u'0';
    while (n > 0)
        out += QChar(rev[--n]);
}

// A number pattern section: [begin, end) of the pattern text.
struct Section
{
    qsizetype begin = 0, end = 0;
    bool empty() const { return begin == end; }
};

// Splits at the semicolons outside quotes; text after a third one is ignored.
int splitSections(const QString &pattern, Section (&out)[3])
{
    int n = 0;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out[n++] = {start, i};
            start = i + 1;
            if (n == 3)
                return n;
        }
    }
    out[n++] = {start, pattern.size()};
    return n;
}

// What a section asks of the number.
struct Layout
{
    int intPlaceholders = 0; // 0 and # before the point
    int intMin = 0;          // whole digits always printed, from the first 0 on
    int decPlaceholders = 0;
    int decMin = 0; // decimals always printed, up to the last 0
    bool hasPoint = false;
    bool grouping = false;
    bool scientific = false;
    bool expAlwaysSign = false;
    int expMin = 0;
    qsizetype expPos = -1; // the E, when scientific
    qsizetype expEnd = -1; // just after the exponent's placeholders
};

Layout scanSection(const QString &pattern, Section s)
{
    Layout l;
    int firstZero = -1;
    for (qsizetype i = s.begin; i < s.end; ++i) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0 || close >= s.end)
                break;
            i = close;
        } else if (c == u'0' || c == u'#') {
            if (l.hasPoint) {
                ++l.decPlaceholders;
                if (c == u'0')
                    l.decMin = l.decPlaceholders;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = l.intPlaceholders;
                ++l.intPlaceholders;
            }
        } else if (c == u'.') {
            l.hasPoint = true;
        } else if (c == u',') {
            if (!l.hasPoint)
                l.grouping = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.end &&
                   (pattern[i + 1] == u'+' || pattern[i + 1] == u'-')) {
            l.scientific = true;
            l.expAlwaysSign = pattern[i + 1] == u'+';
            l.expPos = i;
            qsizetype j = i + 2;
            for (; j < s.end && (pattern[j] == u'0' || pattern[j] == u'#'); ++j)
                if (pattern[j] == u'0')
                    ++l.expMin;
            l.expEnd = j;
            break; // what follows the exponent is text
        }
    }
    if (firstZero >= 0)
        l.intMin = l.intPlaceholders - firstZero;
    return l;
}

// A pattern split into sections, each scanned. Formatting with one pattern
// again and again is the common case (a column, a report), so the last few
// parsed patterns are kept per thread; a kept pattern is found by its
// shared text first (the same QString, or a copy of it), then by content.
struct ParsedPattern
{
    QString text;
    Section sections[3];
    Layout layouts[3];
    int count = 0;
};

const ParsedPattern &parsePattern(const QString &pattern)
{
    constexpr int kKept = 4;
    thread_local ParsedPattern kept[kKept];
    thread_local int next = 0;
    for (const ParsedPattern &p : kept)
        if (p.count > 0 && p.text.size() == pattern.size() &&
            (p.text.constData() == pattern.constData() || p.text == pattern))
            return p;
    ParsedPattern &p = kept[next];
    next = (next + 1) % kKept;
    p.text = pattern;
    p.count = splitSections(pattern, p.sections);
    for (int i = 0; i < p.count; ++i)
        p.layouts[i] = scanSection(pattern, p.sections[i]);
    return p;
}

// The number after the pattern's rounding: digits r[0..count) with r[0] at
// the power `exp`; no digits means zero.
struct Rounded
{
    char r[40];
    int count = 0;
    int exp = 0;
    int printedExp = 0; // scientific: the exponent shown

    char digitAt(long long power) const
    {
        const long long i = exp - power;
        return i >= 0 && i < count ? r[i] : '0';
    }
};

// Keeps the first `keep` digits of `d`, the rest rounded half away from zero.
void roundDigits(const DecimalDigits &d, long long keep, Rounded &out)
{
    out.exp = d.exp;
    if (keep >= d.count) {
        std::memcpy(out.r, d.digits, size_t(d.count));
        out.count = d.count;
    } else if (keep < 0 || (keep == 0 && d.digits[0] < '5')) {
        out.count = 0;
    } else {
        out.count = int(keep);
        std::memcpy(out.r, d.digits, size_t(keep));
        if (d.digits[keep] >= '5') {
            int i = out.count - 1;
            while (i >= 0 && out.r[i] == '9')
                out.r[i--] = '0';
            if (i >= 0) {
                ++out.r[i];
            } else {
                out.r[0] = '1'; // 9.99 became 10.0
                out.count = 1;
                ++out.exp;
            }
        }
    }
    while (out.count > 0 && out.r[out.count - 1] == '0')
        --out.count;
}

void roundForLayout(const DecimalDigits *d, const Layout &l, Rounded &out)
{
    out.count = 0;
    out.exp = 0;
    out.printedExp = 0;
    const int intDigits = l.intPlaceholders > 0 ? l.intPlaceholders : 1;
    if (d) {
        if (l.scientific)
            roundDigits(*d, (long long)intDigits + l.decPlaceholders, out);
        else
            roundDigits(*d, (long long)d->exp + l.decPlaceholders + 1, out);
    }
    if (l.scientific) {
        // The mantissa gets exactly intDigits whole digits.
        if (out.count > 0)
            out.printedExp = out.exp - (intDigits - 1);
        out.exp = intDigits - 1;
    }
}

void render(TextBuffer &out, const QString &pattern, Section s, const Layout &l, const Rounded &v,
            bool minus, const FormatSettings &fs)
{
    const int wholeCount = v.count > 0 && v.exp >= 0 ? v.exp + 1 : 0;
    const int whole = wholeCount > l.intMin ? wholeCount : l.intMin;
    int decimals = l.decPlaceholders;
    while (decimals > l.decMin && v.digitAt(-decimals) == '0')
        --decimals;

    // The minus goes before the whole section, literal text included.
    if (minus)
        out += u'-';
    // Whole digit at position r counted from the right (r = 0: units).
    auto wholeDigit = [&](int r) {
        out += QChar(r < wholeCount ? v.digitAt(r) : '0');
        if (l.grouping && r > 0 && r % 3 == 0)
            out += fs.ThousandSeparator;
    };
    // Without whole placeholders the whole digits go just before the point
    // or the exponent.
    auto leftoverWhole = [&] {
        if (l.intPlaceholders == 0)
            for (int r = whole - 1; r >= 0; --r)
                wholeDigit(r);
    };

    int intSeen = 0, decSeen = 0;
    bool pointSeen = false;
    for (qsizetype i = s.begin; i < s.end; ++i) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0 || close > s.end)
                close = s.end; // an unclosed quote runs to the end
            out += QStringView(pattern).mid(i + 1, close - i - 1);
            i = close;
        } else if (i == l.expPos) {
            if (!pointSeen)
                leftoverWhole();
            out += c;
            appendExponent(out, v.printedExp, l.expAlwaysSign, l.expMin);
            i = l.expEnd - 1;
        } else if (l.expPos >= 0 && i > l.expPos) {
            out += c;
        } else if (c == u'0' || c == u'#') {
            if (pointSeen) {
                ++decSeen;
                if (decSeen <= decimals)
                    out += QChar(v.digitAt(-decSeen));
            } else {
                const int k = intSeen++;
                const int r = l.intPlaceholders - 1 - k;
                if (k == 0)
                    for (int q = whole - 1; q > r; --q)
                        wholeDigit(q); // digits beyond the placeholders
                if (r < whole)
                    wholeDigit(r);
            }
        } else if (c == u'.') {
            if (!pointSeen) {
                pointSeen = true;
                leftoverWhole();
                if (decimals > 0)
                    out += fs.DecimalSeparator;
            }
        } else if (c != u',') {
            out += c;
        }
    }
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
    ExactDecimalDigits(std::fabs(value), precision, dd);
    int count = dd.count;
    while (count > 1 && dd.digits[count - 1] == '0')
        --count;

    TextBuffer out;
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
                out += QChar(dd.digits[i]);
        } else {
            for (int i = 0; i <= exp; ++i)
                out += QChar(i < count ? dd.digits[i] : '0');
            if (count > exp + 1) {
                out += fs.DecimalSeparator;
                for (int i = exp + 1; i < count; ++i)
                    out += QChar(dd.digits[i]);
            }
        }
        return out.toString();
    }
    out += QChar(dd.digits[0]);
    if (count > 1) {
        out += fs.DecimalSeparator;
        for (int i = 1; i < count; ++i)
            out += QChar(dd.digits[i]);
    }
    out += u'E';
    appendExponent(out, exp, false, 1);
    return out.toString();
}

QString FormatFloat(const QString &pattern, long double value, const FormatSettings &fs)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToStrGeneral(value, fs);
    DecimalDigits d18;
    const bool zero = value == 0;
    if (!zero) {
        ExactDecimalDigits(std::fabs(value), 18, d18);
        if (d18.exp >= 18)
            return FloatToStrGeneral(value, fs);
    }

    const ParsedPattern &parsed = parsePattern(pattern);
    const Section *sections = parsed.sections;
    auto usable = [&](int i) { return i < parsed.count && !sections[i].empty(); };
    int index = zero ? 2 : value < 0 ? 1 : 0;
    if (!usable(index))
        index = 0;
    if (sections[0].empty() && index == 0)
        return FloatToStrGeneral(value, fs);

    Rounded rounded;
    roundForLayout(zero ? nullptr : &d18, parsed.layouts[index], rounded);
    if (!zero && rounded.count == 0) {
        // Rounded away to nothing: it prints as zero does.
        index = usable(2) ? 2 : 0;
        if (sections[index].empty())
            return FloatToStrGeneral(0, fs);
        roundForLayout(nullptr, parsed.layouts[index], rounded);
    }
    const bool minus = value < 0 && index == 0 && rounded.count > 0;

    TextBuffer out;
    render(out, pattern, sections[index], parsed.layouts[index], rounded, minus, fs);
    return out.toString();
}

} // namespace rtl
