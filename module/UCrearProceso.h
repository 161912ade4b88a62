#pragma once

#include "process/ModuleReferences.h"

#include <QString>
#include <cstdint>

class TFrmFormaProcesos;

// The module's lifecycle behind its exported entry points (ModuleExports.h):
// the load stores the session and creates the library data module
// (DtmGnLibre), the process data module (DtmNmPrgse) and the process form
// (FrmNmPrgse), in that order, through the application's CreateForm; the
// unload frees them in the same order, form first. The references
// (process/ModuleReferences.h, and FrmFormaProcesos below) clear themselves
// when their object is destroyed, whoever destroys it.

// The embedded form: the process form typed as the host's base class; the
// window handle and the resize entry points go through it.
extern TFrmFormaProcesos *FrmFormaProcesos;

// The .NET server's identity, constants of the module; the application
// server's own ids are in server/Identity.h.
namespace servidor {
extern const char16_t kGuidNet[];      // the .NET server class id
extern const char16_t kNombreNet[];    // "ZNmPrgseBD.ZNmPrgse"
extern const char16_t kTokenPublico[]; // the .NET assembly's public-key token
} // namespace servidor

// The nine load arguments, the first (not read) left out.
struct TArgumentosCarga
{
    QString Protocolo;
    QString AliasCnx;
    QString Servidor;
    QString Usuario;
    QString Clave;
    QString Empresa;
    QString Parametros;
    QString VersionFecha; // "version;date"
};

// The load: session globals, start-up parameters, server identity, client
// version and date, the three objects; returns the form's native window id
// in 32 bits. An objects' creation that fails leaves the globals written
// and the objects created so far referenced, and passes the error on.
// Without a widget application (no QApplication) it raises before
// touching anything. Objects of an earlier load still alive are unloaded
// first.
uint32_t CargarModulo(const TArgumentosCarga &pArgumentos);

// The unload: closes and frees the form, then frees the process data module
// and the library data module; each reference is cleared, so a second
// unload does nothing. gSlParams stays. Asked from inside a run's message
// pumps, it refuses (rtl::Exception) and frees nothing.
void DescargarModulo();
