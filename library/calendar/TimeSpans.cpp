#include "GnCalendar.h"

#include "CalendarArithmetic.h"
#include "platform/rtl/Exception.h"

#include <cmath>

using calendar_detail::FoldAsciiLetter;

namespace {

constexpr int64_t MSecsPerHour = 3600000;
constexpr int64_t MSecsPerMinute = 60000;
constexpr int64_t MSecsPerSecond = 1000;

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

TDateTime GnCalendar::SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo)
{
    const rtl::DecodedDateTime t = rtl::DecodeDateTime(pTDTiempo);
    int64_t unit = 0;
    switch (FoldAsciiLetter(pChUnidad).unicode()) {
    case u'H':
        unit = MSecsPerHour;
        break;
    case u'M':
        unit = MSecsPerMinute;
        break;
    case u'S':
        unit = MSecsPerSecond;
        break;
    case u'L':
        unit = 1;
        break;
    default:
        break; // another letter adds nothing
    }
    // Adding to one part and carrying (or borrowing) part by part upward is
    // the same as adding to the time as a count of milliseconds; the hours
    // then say whether the result is still within the day.
    const int64_t ms = t.hour * MSecsPerHour + t.minute * MSecsPerMinute +
                       t.second * MSecsPerSecond + t.msec + unit * pSmCantidad;
    const int64_t hour = floorDiv(ms, MSecsPerHour);
    const int64_t rest = ms - hour * MSecsPerHour;
    return rtl::EncodeTime(int(hour), int(rest / MSecsPerMinute),
                           int(rest % MSecsPerMinute / MSecsPerSecond), int(rest % MSecsPerSecond));
}

QString GnCalendar::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina)
{
    const long double span = (static_cast<long double>(pDtHorFina) - pDtHorInic) * rtl::MSecsPerDay;
    // Up to a billion days (far past the calendar) the count fits 64 bits.
    if (!(std::fabs(span) < 1e9L * rtl::MSecsPerDay))
        throw rtl::EConvertError(
            QStringLiteral("Intervalo de tiempo inválido para la función TimeEllapsed"));
    // To the nearest 10 microseconds first: two date-times of this era are
    // exact to well under that, so an exact span keeps its last millisecond,
    // while the cut below still never rounds a span up.
    const long double hundredths = std::nearbyint(span * 100);
    const int64_t ms = static_cast<int64_t>(hundredths) / 100; // toward zero

    const int64_t days = ms / rtl::MSecsPerDay;
    int64_t rest = ms - days * rtl::MSecsPerDay;
    const int64_t hours = rest / MSecsPerHour;
    rest -= hours * MSecsPerHour;
    const int64_t minutes = rest / MSecsPerMinute;
    rest -= minutes * MSecsPerMinute;
    const int64_t seconds = rest / MSecsPerSecond;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(days).arg(hours).arg(minutes).arg(seconds);
}
