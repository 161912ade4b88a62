#include "GnNumbers.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberReading.h"

#include <cmath>

namespace {

long double PowerOfTen(int k)
{
    long double m = 1.0L;
    for (int i = 0; i < k; ++i)
        m *= 10.0L;
    return m;
}

} // namespace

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

QString GnNumbers::FormatearNumero(long double pExNumero, const QString &pStSeparador,
                                   int16_t pSmDecimales)
{
    const int decimals = pSmDecimales < 0 ? 0 : pSmDecimales;
    QString pattern = QStringLiteral("0");
    if (decimals > 0)
        pattern += u'.' + QString(decimals, u'0');
    // The pattern rounds halves away from zero, so rounding the magnitude and
    // putting the sign back gives the same value; the parts below are then
    // written from a number of zero or more.
    const long double rounded = FormatearFloat(pattern, std::fabs(pExNumero));
    const long double whole = std::trunc(rounded);
    const long double scaled = (rounded - whole) * PowerOfTen(decimals);
    const QString zero = QStringLiteral("0");
    QString text = rtl::FormatFloat(zero, whole) + pStSeparador +
                   CorregirLongitud(static_cast<int16_t>(decimals), rtl::FormatFloat(zero, scaled),
                                    u'D', u'0', u'D');
    if (pExNumero < 0 && rounded != 0)
        text.prepend(u'-');
    return text;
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
