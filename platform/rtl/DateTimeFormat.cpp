/*
 * Turns a date and time into text by walking a pattern once from left to right. FormatDateTime
 * decodes the value, then formatInto appends to one shared buffer: quoted text and unrecognised
 * characters go out as written, separators come from the settings, and a run of one element letter
 * becomes a number or a name. An element that stands for a regional format makes formatInto call
 * itself on that format, with a depth count to stop it. No pattern is rejected.
 */
#include "DateTimeFormat.h"

#include <QVarLengthArray>

namespace rtl {

namespace {

// Regional formats may name other regional formats (ddddd, dddddd, c, t);
// one level of that is honoured, deeper references print nothing, so a
// format that names itself cannot recurse without end.
constexpr int MaxNesting = 2;

// Keeps the raw value beside its decoded fields because the weekday is worked out from it.
// DayOfWeek rounds to the millisecond as the decoding does, so the name and the printed date
// agree.
struct Parts
{
    TDateTime value;
    DecodedDateTime dt;
    int dayOfWeek() const { return DayOfWeek(value); } // 1 = Sunday; only day names need it
};

// Output gathered on the stack; one QString is made at the end.
class Text
{
public:
    void add(char16_t c) { m_text.append(c); }
    void add(QStringView s) { m_text.append(s.utf16(), s.size()); }
    QString toString() const
    {
        return QString(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size());
    }
    // Two and four digits, the usual widths, without a loop.
    void addPadded(int value, int width)
    {
        if (width == 2 && value >= 0 && value < 100) {
            const char16_t d[2] = {char16_t(u'0' + value / 10), char16_t(u'0' + value % 10)};
            m_text.append(d, 2);
            return;
        }
        // The width is a minimum: 15 at width 1 prints "15", 7 at width 3 prints "007". Digits are
        // gathered last first, then emitted in reverse; the do loop makes 0 print one digit.
        char16_t buf[12];
        int n = 0;
        do {
            buf[n++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0 && n < 12);
        for (int i = n; i < width; ++i)
            m_text.append(u'0');
        while (n > 0)
            m_text.append(buf[--n]);
    }

private:
    QVarLengthArray<char16_t, 64> m_text;
};

char16_t lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The word must be given in lower case, since only the pattern's side is folded. A pattern that
// ends inside the word does not match.
bool startsWithNoCase(const QString &s, qsizetype at, const char *word)
{
    for (qsizetype k = 0; word[k]; ++k)
        if (at + k >= s.size() || lowerAscii(s[at + k]) != char16_t(word[k]))
            return false;
    return true;
}

// Whether the pattern holds an am/pm or a/p element outside quotes: its hour
// elements then count on the 12-hour clock.
bool usesTwelveHourClock(const QString &pattern)
{
    // Null means outside quotes. Inside, only the same quote character closes, so the other kind
    // is plain text.
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (lowerAscii(c) == u'a' &&
                   (startsWithNoCase(pattern, i, "am/pm") || startsWithNoCase(pattern, i, "a/p"))) {
            return true;
        }
    }
    return false;
}

void formatInto(Text &out, const QString &pattern, const Parts &p, const FormatSettings &fs,
                int nesting)
{
    const DecodedDateTime &dt = p.dt;
    // Needs a scan ahead because h usually comes before am/pm. It is worked out per pattern, so a
    // nested format follows its own clock.
    const bool twelveHour = usesTwelveHourClock(pattern);
    const bool midnight = dt.hour == 0 && dt.minute == 0 && dt.second == 0 && dt.msec == 0;
    const bool mayNest = nesting < MaxNesting;
    // Literals, separators and quoted text leave it alone, so in "hh:mm" the m still follows h and
    // prints minutes; in "hh:nn mm" it follows n and prints the month.
    char16_t lastElement = 0; // decides whether m means minutes
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = size; // an unclosed quote runs to the end
            out.add(QStringView(pattern).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const char16_t letter = lowerAscii(c);
        if (letter == u'a') {
            // am/pm and a/p print the pattern's own letters, in its case.
            if (startsWithNoCase(pattern, i, "am/pm")) {
                // Skipping 3 characters lands on the second half: "AM/PM" at 15:00 prints "PM".
                out.add(QStringView(pattern).mid(dt.hour < 12 ? i : i + 3, 2));
                i += 5;
                lastElement = u'a';
            } else if (startsWithNoCase(pattern, i, "a/p")) {
                out.add(pattern[dt.hour < 12 ? i : i + 2].unicode());
                i += 3;
                lastElement = u'a';
            } else {
                out.add(c.unicode());
                ++i;
            }
            continue;
        }
        // Lets only element letters through to the run counting below; everything else is printed
        // here and the loop restarts.
        switch (letter) {
        case u'/':
            out.add(fs.DateSeparator.unicode());
            ++i;
            continue;
        case u':':
            out.add(fs.TimeSeparator.unicode());
            ++i;
            continue;
        case u'd':
        case u'm':
        case u'y':
        case u'h':
        case u'n':
        case u's':
        case u'z':
        case u'c':
        case u't':
            break;
        default:
            out.add(c.unicode());
            ++i;
            continue;
        }
        // A run ignores case, so "Dd" counts as two.
        qsizetype count = 1;
        while (i + count < size && lowerAscii(pattern[i + count]) == letter)
            ++count;
        i += count;
        switch (letter) {
        case u'd':
            if (count <= 2)
                out.addPadded(dt.day, int(count));
            else if (count == 3)
                out.add(fs.ShortDayNames[p.dayOfWeek() - 1]);
            else if (count == 4)
                out.add(fs.LongDayNames[p.dayOfWeek() - 1]);
            else if (mayNest)
                formatInto(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, fs,
                           nesting + 1);
            break;
        case u'm':
            if (count <= 2 && lastElement == u'h')
                out.addPadded(dt.minute, int(count));
            else if (count <= 2)
                out.addPadded(dt.month, int(count));
            else if (count == 3)
                out.add(fs.ShortMonthNames[dt.month - 1]);
            else
                out.add(fs.LongMonthNames[dt.month - 1]);
            break;
        case u'y':
            // 2005 prints "05" for y or yy, and "2005" for three or more.
            if (count <= 2)
                out.addPadded(dt.year % 100, 2);
            else
                out.addPadded(dt.year, 4);
            break;
        case u'h': {
            int hour = dt.hour;
            if (twelveHour) {
                // Hours 0 and 12 both print 12; 15 prints 3.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out.addPadded(hour, count >= 2 ? 2 : 1);
            break;
        }
        case u'n':
            out.addPadded(dt.minute, count >= 2 ? 2 : 1);
            break;
        case u's':
            out.addPadded(dt.second, count >= 2 ? 2 : 1);
            break;
        case u'z':
            // A plain count of milliseconds, not a decimal fraction: 7 ms gives "7" for z or zz
            // and "007" for zzz.
            out.addPadded(dt.msec, count >= 3 ? 3 : 1);
            break;
        case u'c':
            if (mayNest) {
                formatInto(out, fs.ShortDateFormat, p, fs, nesting + 1);
                // At exactly midnight, to the millisecond, c prints the date alone.
                if (!midnight) {
                    out.add(u' ');
                    formatInto(out, fs.LongTimeFormat, p, fs, nesting + 1);
                }
            }
            break;
        case u't':
            if (mayNest)
                formatInto(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs,
                           nesting + 1);
            break;
        }
        lastElement = letter;
    }
}

} // namespace

QString FormatDateTime(const QString &pattern, TDateTime value, const FormatSettings &fs)
{
    const Parts p{value, DecodeDateTime(value)};
    Text out;
    // An empty pattern acts as "c", the short date and, unless midnight, the long time.
    formatInto(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, p, fs, 0);
    return out.toString();
}

} // namespace rtl
