#include "GnCalendar.h"

#include "platform/rtl/Exception.h"

#include <array>

namespace {

// One set of start times for the whole process, as the callers expect:
// a stopwatch started through one data module reads the same through any
// other. Only the user-interface thread touches them.
std::array<TDateTime, 5> g_stopwatchStarts{};

} // namespace

TDateTime GnCalendar::Cronometro(uint8_t pByCronometro, QChar pChAccion)
{
    if (pChAccion != u'I' && pChAccion != u'R')
        throw rtl::Exception(QStringLiteral("Accion inválida para la función Cronometro"));
    if (pByCronometro < 1 || pByCronometro > g_stopwatchStarts.size())
        throw rtl::Exception(
            QStringLiteral("Número de cronómetro inválido para la función Cronometro: %1")
                .arg(pByCronometro));

    TDateTime &start = g_stopwatchStarts[pByCronometro - 1];
    const TDateTime now = rtl::Now();
    if (pChAccion == u'I') {
        start = now;
        return now;
    }
    return static_cast<TDateTime>(static_cast<long double>(now) - start);
}

void GnCalendar::IniciarCronometro(uint8_t pByCronometro)
{
    Cronometro(pByCronometro, u'I');
}

TDateTime GnCalendar::GetTiempoCronometro(uint8_t pByCronometro)
{
    return Cronometro(pByCronometro, u'R');
}
