/*
 * Builds sets of regional settings and keeps the pointer to the one in force. FromLocale starts
 * from Invariant and overwrites it with a locale's values, passing its Qt formats through
 * QtFormatToRuntime before firstSeparator picks the date and time separators out of the result.
 * Current fills the shared pointer g_current on first use; ScopedFormatSettings swaps it and puts
 * it back, so nested scopes must end in reverse order of their creation.
 */
#include "FormatSettings.h"

namespace rtl {

namespace {
// Owns nothing: it points at the static inside Current() or at the m_settings of a living
// ScopedFormatSettings, and is null until Current() first runs.
const FormatSettings *g_current = nullptr;

// Letters, blanks and quote marks are passed over, so "d. mmmm yyyy" gives '.' and a format
// without any other character gives the fallback.
QChar firstSeparator(const QString &format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'' && c != u'"' && !c.isSpace())
            return c;
    return fallback;
}
} // namespace

FormatSettings FormatSettings::Invariant()
{
    FormatSettings fs;
    static const char *shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *longMonths[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
    static const char *shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *longDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = QString::fromLatin1(shortMonths[i]);
        fs.LongMonthNames[i] = QString::fromLatin1(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames[i] = QString::fromLatin1(shortDays[i]);
        fs.LongDayNames[i] = QString::fromLatin1(longDays[i]);
    }
    // Replaces the member default, whose literal " de " would not suit the English names; the
    // separators and the other formats keep their defaults.
    fs.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    return fs;
}

FormatSettings FormatSettings::FromLocale(const QLocale &locale)
{
    FormatSettings fs = Invariant();
    if (locale.language() == QLocale::C)
        return fs; // the C locale's formats are not a regional choice
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    // The field holds a single QChar, so a locale whose separator is empty or longer keeps the
    // value from Invariant.
    if (dec.size() == 1)
        fs.DecimalSeparator = dec[0];
    if (grp.size() == 1)
        fs.ThousandSeparator = grp[0];
    fs.ShortDateFormat = QtFormatToRuntime(locale.dateFormat(QLocale::ShortFormat));
    fs.LongDateFormat = QtFormatToRuntime(locale.dateFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = QtFormatToRuntime(locale.timeFormat(QLocale::ShortFormat));
    fs.LongTimeFormat = QtFormatToRuntime(locale.timeFormat(QLocale::LongFormat));
    fs.DateSeparator = firstSeparator(fs.ShortDateFormat, u'/');
    // The time part comes first in a format such as "hh:nn:ss am/pm", so ':' is found before the
    // slash of am/pm.
    fs.TimeSeparator = firstSeparator(fs.LongTimeFormat, u':');
    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
        fs.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
    }
    // Qt counts days from Monday (1) to Sunday (7); the runtime from Sunday.
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i;
        fs.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

const FormatSettings &FormatSettings::Current()
{
    if (!g_current) {
        // Built once; a later change of the system locale does not reach it.
        static const FormatSettings fromProcess = FromLocale(QLocale::system());
        g_current = &fromProcess;
    }
    return *g_current;
}

// Taking m_previous through Current() makes sure there is a set to restore, even when nothing has
// asked for one yet. The settings are copied, so the caller's object need not outlive this one.
ScopedFormatSettings::ScopedFormatSettings(const FormatSettings &settings)
    : m_previous(&FormatSettings::Current()), m_settings(settings)
{
    g_current = &m_settings;
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    // A reference got from Current() during this scope may point into m_settings, so it must not
    // be kept beyond here.
    g_current = m_previous;
}

// Takes the format one run of equal characters at a time and maps the run as a whole: "h:mm t"
// becomes "h:nn", as the run of t yields nothing and the blank left behind is trimmed.
QString QtFormatToRuntime(const QString &qtFormat)
{
    QString out;
    const qsizetype n = qtFormat.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qtFormat[i];
        if (c == u'\'') { // quoted literal, '' is a quote
            qsizetype j = i + 1;
            QString lit;
            while (j < n) {
                if (qtFormat[j] == u'\'') {
                    if (j + 1 < n && qtFormat[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qtFormat[j++];
            }
            // Written in double quotes so that an apostrophe inside stays plain text: 'o''clock'
            // becomes "o'clock". An unclosed literal runs to the end of the format.
            out += u'"' + lit + u'"';
            i = j + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && qtFormat[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            out += QString(run, u'd');
            break;
        case 'M':
            out += QString(run, u'm');
            break;
        case 'y':
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'H':
        case 'h':
            out += QString(qMin<qsizetype>(run, 2), u'h');
            break;
        // Qt's M and m differ by case, but the runtime ignores case, so minutes must become n to
        // stay apart from months.
        case 'm':
            out += QString(qMin<qsizetype>(run, 2), u'n');
            break;
        case 's':
            out += QString(qMin<qsizetype>(run, 2), u's');
            break;
        case 'z':
            out += run == 1 ? QStringLiteral("z") : QStringLiteral("zzz");
            break;
        case 'A':
        case 'a':
            // Both letters are consumed here, because run counted just the A; the step at the end
            // of the loop would leave the P to be copied.
            if (i + 1 < n && (qtFormat[i + 1] == u'P' || qtFormat[i + 1] == u'p')) {
                out += QStringLiteral("am/pm");
                i += 2;
                continue;
            }
            out += QString(run, c);
            break;
        case 't': // time zone: the runtime has no such element
            break;
        default:
            out += QString(run, c);
            break;
        }
        i += run;
    }
    return out.trimmed();
}

} // namespace rtl
