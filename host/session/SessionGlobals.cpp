/*
 * Holds the process's one set of session globals, created on first use.
 */
#include "SessionGlobals.h"

TParametrosSesion &Sesion()
{
    static TParametrosSesion globals;
    return globals;
}
