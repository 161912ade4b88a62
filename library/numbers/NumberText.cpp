#include "GnNumbers.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberReading.h"

#include <algorithm>
#include <array>
#include <cmath>

long double GnNumbers::FormatearFloat(const QString &pStFormato, long double pExNumero)
{
    return rtl::StrToFloat(rtl::FormatFloat(pStFormato, pExNumero));
}

QString GnNumbers::FormatFloatDef(const QString &Format, const rtl::Variant &Value,
                                  long double Default)
{
    if (EsNumero(Value))
        return rtl::FormatFloat(Format, Value.ToExtended());
    return rtl::FormatFloat(Format, Default);
}

QString GnNumbers::FStFormatearFlotante(long double PExValFlot)
{
    QString text = rtl::FloatToStrGeneral(PExValFlot);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    return text;
}

namespace {

// "0", "0.0", "0.00", ...: built once for the usual counts of decimals.
QString DecimalsPattern(int decimals)
{
    static const std::array<QString, 10> common = [] {
        std::array<QString, 10> a;
        for (int i = 0; i < 10; ++i)
            a[i] = i == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(i, u'0');
        return a;
    }();
    if (decimals < int(common.size()))
        return common[decimals];
    return QStringLiteral("0.") + QString(decimals, u'0');
}

} // namespace

QString GnNumbers::FormatearNumero(long double pExNumero, const QString &pStSeparador,
                                   int16_t pSmDecimales)
{
    const int decimals = pSmDecimales < 0 ? 0 : pSmDecimales;
    // The pattern rounds halves away from zero, so the magnitude is rounded
    // and the sign put back afterwards.
    const QString text = rtl::FormatFloat(DecimalsPattern(decimals), std::fabs(pExNumero));
    // The rounded text holds the whole digits and exactly `decimals` decimal
    // digits of the rounded value: the same digits as formatting its whole
    // part and its scaled fraction with the pattern "0" (at most 18
    // significant digits round-trip through an extended), for one formatting
    // instead of three and a reading. A whole part beyond 18 digits comes in
    // the general form, without decimals: those are all zeros then.
    const QChar separator = rtl::FormatSettings::Current().DecimalSeparator;
    const qsizetype at = text.contains(u'E') ? -1 : text.indexOf(separator);
    const QStringView whole = at < 0 ? QStringView(text) : QStringView(text).left(at);
    const QStringView fraction = at < 0 ? QStringView() : QStringView(text).mid(at + 1);
    // A negative amount that rounds to zero has no sign.
    const bool negative = pExNumero < 0 && std::any_of(text.cbegin(), text.cend(), [&](QChar c) {
                              return c != u'0' && c != separator;
                          });
    QString result;
    result.reserve(1 + whole.size() + pStSeparador.size() + decimals);
    if (negative)
        result += u'-';
    result += whole;
    result += pStSeparador;
    result += fraction.left(decimals);
    for (qsizetype i = fraction.size(); i < decimals; ++i)
        result += u'0';
    return result;
}

QString GnNumbers::CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena,
                                    QChar pChTruncamiento, QChar pChRelleno, QChar pChJustificacion)
{
    const qsizetype length = pSmLongitud;
    const qsizetype n = pStCadena.size();
    if (n == length)
        return pStCadena;
    if (n > length) {
        if (length < 0)
            return QString();
        if (pChTruncamiento == u'D')
            return pStCadena.left(length);
        if (pChTruncamiento == u'I')
            return pStCadena.right(length);
        return QString();
    }
    const QString fill(length - n, pChRelleno);
    if (pChJustificacion == u'D')
        return fill + pStCadena;
    if (pChJustificacion == u'I')
        return pStCadena + fill;
    return QString();
}

bool GnNumbers::EsFecha(const rtl::Variant &pVrFecha)
{
    try {
        pVrFecha.ToDate();
        return true;
    } catch (const rtl::EVariantError &) {
        return false;
    }
}

bool GnNumbers::EsNumero(const rtl::Variant &pVrNumero)
{
    // Any failure of the conversion means "not a number", whatever its kind.
    try {
        pVrNumero.ToDouble();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

TArrayVar GnNumbers::IntersecRangNum(const rtl::Variant &pVrRango1Izq,
                                     const rtl::Variant &pVrRango1Der,
                                     const rtl::Variant &pVrRango2Izq,
                                     const rtl::Variant &pVrRango2Der)
{
    const rtl::Variant &low = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
    const rtl::Variant &high = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
    if (low <= high)
        return {low, high};
    return {rtl::Variant::Null(), rtl::Variant::Null()};
}
