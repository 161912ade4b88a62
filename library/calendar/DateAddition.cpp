#include "GnCalendar.h"

#include "CalendarArithmetic.h"
#include "platform/rtl/Exception.h"

using calendar_detail::EncodeNormalizedDate;
using calendar_detail::FoldAsciiLetter;
using calendar_detail::WrapSmallInt;

namespace {

TDateTime addDays(TDateTime start, long double days)
{
    return static_cast<TDateTime>(static_cast<long double>(start) + days);
}

// The 31sts among start, start + 1, ..., start + days, each value decoded
// as the calendar primitives decode it. At most 32768 values, so walking
// them is bounded; decoding each one keeps the count exact at every edge
// of the decoding (the millisecond rounding, the clamp at the ends of the
// calendar) without a second calendar to keep in step.
int thirtyFirstsWithin(TDateTime start, int16_t days)
{
    int count = 0;
    for (int k = 0; k <= days; ++k)
        if (rtl::DecodeDateTime(addDays(start, k)).day == 31)
            ++count;
    return count;
}

} // namespace

TDateTime GnCalendar::SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                 bool pBoAjusteUnDia)
{
    const TDateTime start = pBoAjusteUnDia ? addDays(pTDFecha, 1) : pTDFecha;
    switch (FoldAsciiLetter(pChUnidad).unicode()) {
    case u'D':
        return addDays(start, pSmCantidad);
    case u'S':
        return addDays(start, 7.0L * pSmCantidad);
    // The date alone: the time of day is dropped anyway.
    case u'M': {
        uint16_t year, month, day;
        rtl::DecodeDate(start, year, month, day);
        return EncodeNormalizedDate(int16_t(year), WrapSmallInt(month + pSmCantidad), int16_t(day));
    }
    case u'A':
    case u'Y': {
        uint16_t year, month, day;
        rtl::DecodeDate(start, year, month, day);
        return EncodeNormalizedDate(WrapSmallInt(year + pSmCantidad), int16_t(month), int16_t(day));
    }
    default:
        throw rtl::Exception(
            QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

TDateTime GnCalendar::SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                       bool pBoAjusteUnDia, QChar pChTipoCalen)
{
    if (pChTipoCalen != u'C' || FoldAsciiLetter(pChUnidad) != u'D')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);

    const TDateTime start = pBoAjusteUnDia ? addDays(pTDFecha, 1) : pTDFecha;
    const int skipped = thirtyFirstsWithin(start, pSmCantidad);
    return addDays(start, static_cast<long double>(pSmCantidad) + skipped);
}
