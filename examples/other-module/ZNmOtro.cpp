/*
 * Records a test error first and formats the number only if the log took it.
 */
#include "ZNmOtro.h"

#include "library/UGnLibre.h"

#include <cstring>

int ZOtroFormatear(double pValue, char *out, int size)
{
    TDtmGnLibre library;
    library.InicLog();
    library.GrabarLogQ2Cli(QStringLiteral("Prueba del registro de errores"));
    if (!library.gBoIndErro)
        return -1;
    const QByteArray text = TDtmGnLibre::FormatearNumero(pValue, QStringLiteral(","), 2).toUtf8();
    // Equality fails too: a text of 5 bytes needs size 6 for its terminator.
    if (size <= text.size())
        return -2;
    std::memcpy(out, text.constData(), size_t(text.size()) + 1);
    return 0;
}
