#include "FuzzInput.h"
#include "platform/rtl/NumberReading.h"

#include <cmath>
#include <cstdlib>

// Integer, decimal and date reading on any text, under a decimal point and
// a decimal comma. Two readings of the same rule must agree: a text that
// reads as a decimal integer reads as the same decimal number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const QString text = in.Rest();
    rtl::FormatSettings fs = rtl::FormatSettings::Invariant();
    if (choice & 1) {
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
    }
    if (choice & 2)
        fs.ShortDateFormat = QStringLiteral("m/d/yyyy");

    int32_t i = 0;
    const bool isInt = rtl::TryStrToInt(text, i);
    long double x = 0;
    const bool isFloat = rtl::TryStrToFloat(text, x, fs);
    if (isFloat && std::isnan(x))
        std::abort();
    // Decimal integers (no hexadecimal prefix) are decimal numbers too.
    const QString t = text.trimmed();
    const bool hex = t.contains(u'$') || t.contains(u'x') || t.contains(u'X');
    if (isInt && !hex && text == text.trimmed() && (!isFloat || x != (long double)i))
        std::abort();
    // The reading must agree with the C library's on plain decimal texts,
    // where both are correctly rounded.
    if (!(choice & 1) && isFloat && !text.isEmpty()) {
        bool plain = text.size() < 200;
        for (QChar c : text)
            plain = plain && ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' ||
                              c == u'e' || c == u'E');
        if (plain) {
            const QByteArray ascii = text.toLatin1();
            const long double expected = std::strtold(ascii.constData(), nullptr);
            if (!std::isinf(expected) && x != expected)
                std::abort();
        }
    }
    int64_t wide = 0;
    (void)rtl::TryStrToInt64(text, wide);
    rtl::TDateTime d = 0;
    (void)rtl::TryStrToDate(text, d, fs);
    (void)rtl::TryStrToDateTime(text, d, fs);
    return 0;
}
