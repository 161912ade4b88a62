#pragma once

#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

using rtl::TDate;
using rtl::TDateTime;

// Calendar and time operations of the general library: calendar primitives,
// date addition, day counts, stopwatches and time spans. Every operation but
// the stopwatches is stateless; the stopwatches keep five start times shared
// by the whole process. All are static, so other topics call them without an
// instance.
//
// Dates are decoded by rtl::DecodeDateTime: the value is first brought to the
// nearest millisecond, so a value less than half a millisecond before
// midnight is the next day. Impossible dates and times raise the runtime's
// rtl::EConvertError. Unit and calendar letters fold only the ASCII letters
// a..z to capitals, and only where an operation says so.
//
// Month-end cases, with results, are worked through in docs/calendar.md.
class GnCalendar
{
public:
    // ---- Calendar primitives -------------------------------------------

    // Year, month (1..12) and day of the month (1..31) of the decoded date.
    static uint16_t Year(TDateTime pTDFecha);
    static uint16_t Month(TDateTime pTDFecha);
    static uint16_t Day(TDateTime pTDFecha);

    // The library's own leap-year rule: every year divisible by 4 (1900 and
    // 2100 included, unlike the Gregorian calendar). It decides where the
    // library clamps a day to the end of February.
    static bool EsBisiesto(uint16_t pWoYear);

    // A date built leniently. The month is brought into 1..12 by whole years
    // (month 0 is December of the year before, 13 January of the year after,
    // -12 December two years before). Then a day that overshoots the month's
    // end by at most three days is clamped: 29, 30 or 31 in February becomes
    // 29 when EsBisiesto holds for the year, else 28; 31 in April, June,
    // September or November becomes 30. Every other day passes unchanged and
    // an impossible result raises rtl::EConvertError (so February 1900 and
    // 2100 with a day of 29 to 31 fail: EsBisiesto asks for a 29th the
    // Gregorian calendar lacks).
    static TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);

    // 1 January, 31 December, first and last day of the date's year or month,
    // at midnight. UltimoDiaDelMes takes the Gregorian length of the month
    // (28, 29, 30 or 31); for December 9999 it is 31 December 9999.
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);

    // The Spanish month name in capitals: full ("SEPTIEMBRE") when pChTipo
    // is the capital C, the three-letter abbreviation ("SEP") for any other
    // letter, a small c included; an empty text for a month outside 1..12.
    static QString NombreMes(int16_t pSmMes, QChar pChTipo);

    // The value formatted by the runtime's date-time pattern language under
    // the current regional settings, after the ASCII capitals A..Z of the
    // pattern are turned into small letters: "DD/MM/YYYY" formats like
    // "dd/mm/yyyy" and "AM/PM" prints am and pm. Other characters, accented
    // capitals included, stay as they are.
    static QString FormatearFecha(TDateTime pTDFecha, const QString &pStFormato);

    // ---- Date addition ---------------------------------------------------
    //
    // The start is pTDFecha, moved one day forward first when pBoAjusteUnDia
    // holds. Unit letters (small letters folded): D days and S weeks are
    // added to the value, keeping the time of day; M months and A or Y years
    // decode the start and go through EncodeDateC with the month or the year
    // plus pSmCantidad, formed in signed 16-bit (wrapping), dropping the time
    // of day. A day the target month lacks becomes its last day. Any other
    // letter raises rtl::Exception "Unidad de Tiempo inválida para la función
    // SumaAFecha".

    static TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                bool pBoAjusteUnDia);

    // As SumaAFecha, except for days (unit D) in the commercial calendar
    // (pChTipoCalen the capital C; any other letter is the real calendar),
    // where the 31st of a month is not a day: the result is start +
    // pSmCantidad + the number of 31sts among start, start + 1, ..., start +
    // pSmCantidad (both ends included; none when going back). The 31sts are
    // counted once, over the span before it is extended, and February's
    // shortness is not made up.
    static TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                      bool pBoAjusteUnDia, QChar pChTipoCalen);

    // ---- Day counts ------------------------------------------------------
    //
    // The days of a period, both ends included, as a signed 16-bit count
    // (wrapping). Only the first character of pStTipoDeCalentario counts:
    // the capital A is the real calendar, the capital C the commercial 30/360
    // calendar, anything else (an empty text included) counts 0.
    //
    // Real calendar, both instants taken to the nearest millisecond as
    // decoding takes them: DiasEntre counts the whole days between them
    // without sign, plus 1 (a reversed period counts like the ordered one);
    // DiasEntreConsol is end - start + 1 day, cut toward zero to whole days
    // (a reversed period gives 0 or less). A period with an end that is not
    // a number counts 0.
    //
    // Commercial calendar, both operations: 360 x years + 30 x months + days
    // between the adjusted dates, plus 1. The end is adjusted by
    // ValidarLimFecCalCom; a start on a 31st counts as the 30th and a start
    // in February keeps its day. One exception, the February anniversary:
    // when the start is the last day of its February and the end the day
    // before the last of its February (both at midnight), the end moves to
    // its last day, nothing is added, and DiasEntre adjusts the start by
    // ValidarLimFecCalCom (its February end counts as the 30th) while
    // DiasEntreConsol keeps it (28 or 29).

    static int16_t DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                             const QString &pStTipoDeCalentario);
    static int16_t DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                   const QString &pStTipoDeCalentario);

    // Commercial day adjustment of a (year, month, day) triple; only the day
    // changes. The end of February (29 when EsBisiesto holds, else 28)
    // becomes 30, so 28 February of a leap year stays; in any other month a
    // 31st becomes the 30th.
    static void ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay);
    // The adjustment of a period's start: a 31st becomes the 30th, in any
    // month; February is left alone.
    static void ValidarLimFecCalComInic(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay);

    // ---- Stopwatches and time spans --------------------------------------
    //
    // Five stopwatches, numbered 1 to 5, share one set of start times for the
    // whole process (every TDtmGnLibre and every caller), all 0 at load.

    // Action I stores the current date-time as the stopwatch's start and
    // returns it; R returns the current date-time minus the start (a never
    // started stopwatch reads the current date-time itself). Any other
    // letter, small i and r included, raises rtl::Exception "Accion inválida
    // para la función Cronometro"; a number outside 1..5 raises
    // rtl::Exception "Número de cronómetro inválido para la función
    // Cronometro: <n>". A failure changes no start time.
    static TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion);
    static void IniciarCronometro(uint8_t pByCronometro);        // Cronometro(n, 'I')
    static TDateTime GetTiempoCronometro(uint8_t pByCronometro); // Cronometro(n, 'R')

    // The time of day of pTDTiempo (its date dropped) plus pSmCantidad units
    // of H hours, M minutes, S seconds or L milliseconds (small letters
    // folded). Parts carry upward and borrow downward (10:00:00.000 minus
    // 1 ms is 09:59:59.999); hours do not carry into days, so a result at or
    // after 24:00 or before 00:00 raises rtl::EConvertError. Any other letter
    // returns the time of day unchanged.
    static TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);

    // The span from pDtHorInic to pDtHorFina as "<d>D:<h>H:<m>M:<s>S.". The
    // span is cut toward zero to whole milliseconds after rounding to 10
    // microseconds (so binary noise never costs a second, yet 59.9996 s reads
    // 59S.); a reversed span gives negative parts. A span that is not a
    // number, or of a billion days or more (far beyond the calendar), raises
    // rtl::EConvertError.
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);
};
