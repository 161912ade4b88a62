#pragma once

#include "platform/rtl/Variant.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

// Direction of RedondearValor, stored in one byte like the original ordinal.
enum TTipoRedondeo : uint8_t
{
    trNormal = 0,    // nearest multiple, a fraction of one half or more goes up
    trPorArriba = 1, // next multiple up whenever there is a fraction
    trPorAbajo = 2   // the multiple below
};

// The two ends of a numeric range: low end first, high end second.
using TArrayVar = std::array<rtl::Variant, 2>;

// Rounding and number and text formatting of the general library. Every
// operation is stateless, so other topics call them without an instance.
//
// Amounts are extended precision (long double). Where an intermediate is
// rounded to a 64-bit double the code says so; everything else stays in
// extended precision, because the results at decimal halves depend on it.
class GnNumbers
{
public:
    // Rounding. The whole part of v is v cut toward zero, its fraction is
    // v minus the whole part (both keep the sign of v). Below zero none of
    // them is the mirror image of its behaviour above zero.

    // To a multiple of 10^pSmPotenciaDiez (2: hundreds, -2: hundredths); a
    // fraction of one half or more goes up. Negative amounts are cut toward
    // zero to the unit.
    static long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez);

    // To a multiple of pNumeroDeRedondeo in the given direction. An exact
    // multiple, and every amount whose quotient is below zero, comes back
    // unchanged (to the precision of the double quotient). A rounding number
    // of 0 raises rtl::Exception.
    static long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                      TTipoRedondeo pTipoRedondeo);

    // To two decimals through three: at zero or more, half up to three
    // decimals then half up to two (so 0.0045 goes up); below zero, to two
    // decimals with halves away from zero.
    static long double RedondearVenez(long double pExNumero);

    // Formatting. Patterns are the runtime's number patterns (rtl::FormatFloat)
    // under the current regional settings.

    // Formats pExNumero with the pattern and reads the text back: rounds to
    // the pattern's decimals. Raises rtl::EConvertError when the text does
    // not read back as a number (grouping, quoted text).
    static long double FormatearFloat(const QString &pStFormato, long double pExNumero);

    // Value formatted with Format when EsNumero(Value), else Default.
    static QString FormatFloatDef(const QString &Format, const rtl::Variant &Value,
                                  long double Default);

    // The general form (15 significant digits) with a decimal point whatever
    // the regional decimal separator: the first comma becomes a point.
    static QString FStFormatearFlotante(long double PExValFlot);

    // Whole part, pStSeparador, then exactly pSmDecimales decimal digits
    // (rounded, halves away from zero). A negative number gives a minus sign
    // before the text of its magnitude, unless it rounds to zero; a negative
    // count of decimals counts as zero.
    static QString FormatearNumero(long double pExNumero, const QString &pStSeparador,
                                   int16_t pSmDecimales);

    // Brings pStCadena to pSmLongitud characters. Too long: cut letter D
    // keeps the first characters, I the last. Too short: pChRelleno is added,
    // justification letter D on the left, I on the right. Another letter, or
    // a negative length, gives an empty text.
    static QString CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena,
                                    QChar pChTruncamiento, QChar pChRelleno,
                                    QChar pChJustificacion);

    // True when the variant converts to a date-time; False on a failed
    // variant conversion (rtl::EVariantError). Other errors pass through.
    static bool EsFecha(const rtl::Variant &pVrFecha);

    // True when the variant converts to a double; False on any failure.
    static bool EsNumero(const rtl::Variant &pVrNumero);

    // The intersection of the closed ranges [1Izq, 1Der] and [2Izq, 2Der]
    // by the variants' own comparison; on equal ends the second range's
    // value is taken. Two nulls when the ranges do not meet.
    static TArrayVar IntersecRangNum(const rtl::Variant &pVrRango1Izq,
                                     const rtl::Variant &pVrRango1Der,
                                     const rtl::Variant &pVrRango2Izq,
                                     const rtl::Variant &pVrRango2Der);
};
