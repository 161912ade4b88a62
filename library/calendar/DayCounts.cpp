#include "GnCalendar.h"

#include "CalendarArithmetic.h"

#include <cmath>

using calendar_detail::WrapSmallInt;

namespace {

enum class Calendar
{
    None,
    Real,
    Commercial
};

Calendar calendarOf(const QString &type)
{
    if (type.isEmpty())
        return Calendar::None;
    if (type[0] == u'A')
        return Calendar::Real;
    if (type[0] == u'C')
        return Calendar::Commercial;
    return Calendar::None;
}

// A real-calendar count: the day value cut toward zero, wrapped to 16 bits.
// fmodl is exact, so the wrap is that of the whole count at any magnitude;
// a value that is not a number counts 0.
int16_t wrapDayCount(long double days)
{
    if (!std::isfinite(days))
        return 0;
    const long double rest = std::fmod(std::trunc(days), 65536.0L); // |rest| < 65536
    return WrapSmallInt(static_cast<int64_t>(rest));
}

enum class RealCount
{
    Between, // DiasEntre: |difference| / day + 1
    Consol,  // DiasEntreConsol: (difference + day) / day
};

// Both instants taken to the nearest millisecond, as decoding takes them
// (rtl::TryInstantMs), and the count formed from their difference in whole
// milliseconds, each division cut toward zero: two instants with the same
// time of day are a whole number of days apart.
int16_t realDays(TDateTime start, TDateTime end, RealCount kind)
{
    constexpr int64_t day = rtl::MSecsPerDay;
    int64_t a, b;
    if (rtl::TryInstantMs(start, a) && rtl::TryInstantMs(end, b)) {
        const int64_t diff = b - a; // |diff| < 2^62: no overflow below
        const int64_t days =
            kind == RealCount::Between ? (diff < 0 ? -diff : diff) / day + 1 : (diff + day) / day;
        return WrapSmallInt(days);
    }
    // Far outside the calendar, or not a number: the difference of the
    // values in extended precision, in days.
    const long double diff = static_cast<long double>(end) - start;
    return kind == RealCount::Between ? wrapDayCount(std::trunc(std::fabs(diff)) + 1)
                                      : wrapDayCount(diff + 1);
}

// How the two operations adjust the start of a commercial period.
enum class StartRule
{
    LikeTheEnd,  // DiasEntre: ValidarLimFecCalCom (outside February)
    ThirtyFirst, // DiasEntreConsol: ValidarLimFecCalComInic
};

void adjustStart(StartRule rule, uint16_t &year, uint16_t &month, uint16_t &day)
{
    if (rule == StartRule::LikeTheEnd)
        GnCalendar::ValidarLimFecCalCom(year, month, day);
    else
        GnCalendar::ValidarLimFecCalComInic(year, month, day);
}

int16_t commercialDays(TDateTime start, TDateTime end, StartRule rule)
{
    uint16_t y1, m1, d1, y2, m2, d2;
    rtl::DecodeDate(start, y1, m1, d1);
    rtl::DecodeDate(end, y2, m2, d2);

    // From the end of one February to the day before the end of another:
    // a whole number of commercial years (or none), so the end moves to its
    // February's end and the day that the count adds is not added. The
    // value comparisons mean a time of day never matches.
    const bool februaryAnniversary =
        m1 == 2 && m2 == 2 && start == GnCalendar::UltimoDiaDelMes(start) &&
        static_cast<long double>(end) + 1 == GnCalendar::UltimoDiaDelMes(end);
    if (februaryAnniversary) {
        ++d2;
        adjustStart(rule, y1, m1, d1);
    } else if (rule == StartRule::ThirtyFirst || m1 != 2) {
        // Both rules then move only a 31st: a February start keeps its day.
        adjustStart(rule, y1, m1, d1);
    }
    GnCalendar::ValidarLimFecCalCom(y2, m2, d2);

    const int64_t days = 360 * (int64_t(y2) - y1) + 30 * (int64_t(m2) - m1) + (int64_t(d2) - d1);
    return WrapSmallInt(februaryAnniversary ? days : days + 1);
}

} // namespace

int16_t GnCalendar::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                              const QString &pStTipoDeCalentario)
{
    switch (calendarOf(pStTipoDeCalentario)) {
    case Calendar::Real:
        return realDays(pDTFechaIni, pDTFechaFin, RealCount::Between);
    case Calendar::Commercial:
        return commercialDays(pDTFechaIni, pDTFechaFin, StartRule::LikeTheEnd);
    case Calendar::None:
        break;
    }
    return 0;
}

int16_t GnCalendar::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                    const QString &pStTipoDeCalentario)
{
    switch (calendarOf(pStTipoDeCalentario)) {
    case Calendar::Real:
        return realDays(pDTFechaIni, pDTFechaFin, RealCount::Consol);
    case Calendar::Commercial:
        return commercialDays(pDTFechaIni, pDTFechaFin, StartRule::ThirtyFirst);
    case Calendar::None:
        break;
    }
    return 0;
}

void GnCalendar::ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay)
{
    if (pWoMonth == 2) {
        const uint16_t endOfFebruary = EsBisiesto(pWoYear) ? 29 : 28;
        if (pWoDay == endOfFebruary)
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

// Year and month take no part: the start of a period never moves for February.
void GnCalendar::ValidarLimFecCalComInic(uint16_t &, uint16_t &, uint16_t &pWoDay)
{
    if (pWoDay == 31)
        pWoDay = 30;
}
