/*
 * Takes date-times apart and builds new dates from the parts through the rtl decode and encode
 * calls. Nothing here keeps state. The dates built carry no time of day, since only year, month
 * and day reach the encoder.
 */
#include "GnCalendar.h"

#include "CalendarArithmetic.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Strings.h"

#include <array>

uint16_t GnCalendar::Year(TDateTime pTDFecha)
{
    return rtl::DecodeDateTime(pTDFecha).year;
}

uint16_t GnCalendar::Month(TDateTime pTDFecha)
{
    return rtl::DecodeDateTime(pTDFecha).month;
}

uint16_t GnCalendar::Day(TDateTime pTDFecha)
{
    return rtl::DecodeDateTime(pTDFecha).day;
}

bool GnCalendar::EsBisiesto(uint16_t pWoYear)
{
    return pWoYear % 4 == 0;
}

TDateTime GnCalendar::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia)
{
    // Months outside 1 to 12 carry into the year, and a day up to 31 is cut to the month's end:
    // 2023, 14, 31 gives 29 February 2024, and month 0 of 2024 is December 2023.
    return calendar_detail::EncodeNormalizedDate(pSmAno, pSmMes, pSmDia);
}

TDateTime GnCalendar::EneroPrimero(TDateTime pDTFecha)
{
    return rtl::EncodeDate(Year(pDTFecha), 1, 1);
}

TDateTime GnCalendar::DiciembreUltimo(TDateTime pDTFecha)
{
    return rtl::EncodeDate(Year(pDTFecha), 12, 31);
}

TDateTime GnCalendar::PrimerDiaDelMes(TDateTime pDTFecha)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(pDTFecha);
    return rtl::EncodeDate(d.year, d.month, 1);
}

TDateTime GnCalendar::UltimoDiaDelMes(TDateTime pDTFecha)
{
    // The month's own length rather than "next month's first day minus
    // one": December 9999 has no next month to encode.
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(pDTFecha);
    return rtl::EncodeDate(d.year, d.month, rtl::DaysInMonth(d.year, d.month));
}

QString GnCalendar::NombreMes(int16_t pSmMes, QChar pChTipo)
{
    static const std::array<const char *, 12> fullNames = {
        "ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
        "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    static const std::array<const char *, 12> shortNames = {
        "ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    // Keeps the table index within 0 to 11; other months give an empty text.
    if (pSmMes < 1 || pSmMes > 12)
        return QString();
    // Only a capital C selects full names: month 9 gives SEPTIEMBRE with C, and SEP with c or
    // another letter.
    const auto &names = pChTipo == u'C' ? fullNames : shortNames;
    return QString::fromLatin1(names[pSmMes - 1]);
}

QString GnCalendar::FormatearFecha(TDateTime pTDFecha, const QString &pStFormato)
{
    // Lower-casing first makes am/pm print in small letters whatever the
    // caller wrote; the pattern letters themselves read in either case.
    return rtl::FormatDateTime(rtl::LowerCase(pStFormato), pTDFecha);
}
