/*
 * Formats fixed values by many patterns and compares the resulting text. Most tests pass
 * expectRows a value, the settings and rows of pattern and expected text. Separators, names and
 * regional formats come from the settings, so a test that needs others changes its own copy of
 * Invariant().
 */
#include "platform/rtl/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rtl;

// GoogleTest finds PrintTo by the argument's namespace, so it must stand in the one QString lives
// in, which these macros open when Qt is built inside a namespace.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct Row
{
    const char *pattern;
    const char *expected;
};

void expectRows(TDateTime value, const FormatSettings &fs, std::initializer_list<Row> rows)
{
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(r.pattern), value, fs),
                  QString::fromUtf8(r.expected));
    }
}

// Tuesday 5 March 2013, 14:07:09.045.
const TDateTime afternoon = EncodeDate(2013, 3, 5) + EncodeTime(14, 7, 9, 45);

} // namespace

TEST(FormatDateTime, NumericElements)
{
    // Case does not matter in these elements, and overlong runs act as the longest form: hhh
    // prints as hh, yyyyy as yyyy. One y prints two digits, and only zzz pads the 45 milliseconds
    // to 045.
    expectRows(afternoon, FormatSettings::Invariant(),
               {
                   {"dd/mm/yyyy hh:nn:ss", "05/03/2013 14:07:09"},
                   {"d/m/yy h:n:s", "5/3/13 14:7:9"},
                   {"DD/MM/YYYY HH:NN:SS", "05/03/2013 14:07:09"},
                   {"yyyymmdd", "20130305"},
                   {"y yyy yyyyy", "13 2013 2013"},
                   {"m/d/yy", "3/5/13"},
                   {"z zz zzz", "45 45 045"},
                   {"hhh nnn sss", "14 07 09"},
               });
    expectRows(EncodeDate(5, 1, 2), FormatSettings::Invariant(), {{"yy yyyy", "05 0005"}});
}

TEST(FormatDateTime, MonthOrMinutesByTheNearestElementBefore)
{
    // An m means minutes when the last element before it is an hour. Separators and quoted text do
    // not count as elements, but dd or nn in between does, so the mm in "hh dd mm" is the month,
    // 03.
    expectRows(afternoon, FormatSettings::Invariant(),
               {
                   {"hh mm", "14 07"},
                   {"hh:mm", "14:07"},
                   {"h' past 'm", "14 past 7"},
                   {"hh mmm", "14 Mar"}, // names are never minutes
                   {"mm hh", "03 14"},
                   {"hh dd mm", "14 05 03"},
                   {"hh:nn mm", "14:07 03"},
               });
}

TEST(FormatDateTime, NamesAndRegionalFormats)
{
    // Runs of more than six d print the long date, and an empty pattern works as c.
    expectRows(afternoon, FormatSettings::Invariant(),
               {
                   {"ddd dddd", "Tue Tuesday"},
                   {"mmm mmmm mmmmm", "Mar March March"},
                   {"ddddd", "05/03/2013"},
                   {"dddddd", "Tuesday, March 5, 2013"},
                   {"ddddddd", "Tuesday, March 5, 2013"},
                   {"t|tt", "14:07|14:07:09"},
                   {"c", "05/03/2013 14:07:09"},
                   {"", "05/03/2013 14:07:09"},
               });
    // At midnight c leaves the time out.
    expectRows(EncodeDate(2013, 3, 5), FormatSettings::Invariant(),
               {{"c", "05/03/2013"}, {"", "05/03/2013"}, {"[c]", "[05/03/2013]"}});
    // Half a millisecond before midnight is already the next midnight.
    expectRows(EncodeDate(2013, 3, 5) - 0.4 / MSecsPerDay, FormatSettings::Invariant(),
               {{"c", "05/03/2013"}});
}

TEST(FormatDateTime, TwelveHourClockInTheCaseWritten)
{
    const FormatSettings fs = FormatSettings::Invariant();
    // The marker switches the clock to 12 hours wherever it stands, even before the hour, unless
    // it is quoted. Its letters are copied from the pattern's own half, so Am/pM gives pM in the
    // afternoon.
    expectRows(afternoon, fs,
               {
                   {"h:nn am/pm", "2:07 pm"},
                   {"H:NN AM/PM", "2:07 PM"},
                   {"hh Am/pM", "02 pM"},
                   {"h a/p", "2 p"},
                   {"h A/P", "2 P"},
                   {"am/pm h", "pm 2"},
                   {"hh:nn a", "14:07 a"}, // a lone a is text: 24-hour clock
                   {"a d", "a 5"},
                   {"h 'am/pm'", "14 am/pm"},
               });
    // Hours 0 and 12 both print as 12; only the marker tells them apart.
    expectRows(EncodeDate(2013, 3, 5) + EncodeTime(0, 30, 0, 0), fs,
               {{"h:nn am/pm", "12:30 am"}, {"h:nn A/P", "12:30 A"}});
    expectRows(EncodeDate(2013, 3, 5) + EncodeTime(12, 0, 0, 0), fs, {{"h am/pm", "12 pm"}});
}

TEST(FormatDateTime, QuotedTextSeparatorsAndOtherCharacters)
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    // Index 2 is Tuesday and March: the day names start at Sunday, the month names at January.
    fs.ShortDayNames[2] = QStringLiteral("mar");
    fs.LongMonthNames[2] = QStringLiteral("marzo");
    expectRows(afternoon, fs,
               {
                   {"dd/mm/yyyy hh:nn", "05-03-2013 14.07"},
                   {"'dd/mm' \"hh:nn\" dd", "dd/mm hh:nn 05"},
                   {"dd 'hh", "05 hh"}, // an unclosed quote runs to the end
                   {"dd \"", "05 "},
                   {"ddd d 'de' mmmm", "mar 5 de marzo"},
                   {"x q # é", "x q # é"},
                   {"''", ""},
               });
}

TEST(FormatDateTime, SelfReferringRegionalFormatsEnd)
{
    FormatSettings fs = FormatSettings::Invariant();
    // The short format contains c, which stands for the short format again. Expansion goes two
    // levels deep and a third c yields nothing, hence <<>>.
    fs.ShortDateFormat = QStringLiteral("'<'c'>'");
    fs.LongDateFormat = QStringLiteral("dddddd ddddd");
    expectRows(EncodeDate(2013, 3, 5), fs, {{"c", "<<>>"}, {"dddddd", "  <>"}});
}

TEST(FormatDateTime, LongPatternsAndOddValues)
{
    // 10922 * 3 + 1 = 32767 characters. Each dd/ yields two digits and a separator, and the last d
    // yields the 5, so the output is just as long.
    const QString longPattern = QStringLiteral("dd/").repeated(10922) + QStringLiteral("d");
    EXPECT_EQ(FormatDateTime(longPattern, afternoon, FormatSettings::Invariant()).size(),
              10922 * 3 + 1);
    const QString runs(32767, u'd');
    EXPECT_FALSE(FormatDateTime(runs, afternoon, FormatSettings::Invariant()).isEmpty());
    // Values outside the calendar are clamped by decoding.
    expectRows(1e300, FormatSettings::Invariant(), {{"yyyy-mm-dd", "9999-12-31"}});
    // NaN prints as day 0.
    expectRows(std::numeric_limits<double>::quiet_NaN(), FormatSettings::Invariant(),
               {{"yyyy-mm-dd", "1899-12-30"}});
}
