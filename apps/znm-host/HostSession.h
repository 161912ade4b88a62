#pragma once

#include "apps/znm-host/HostConfig.h"
#include "apps/znm-host/ModuleLibrary.h"

#include <QString>
#include <QWidget>
#include <cstdint>

namespace znmhost {

// Picks the Qt platform before the application starts. Batch runs (and
// --server-info) use the offscreen platform unless QT_QPA_PLATFORM says
// otherwise: nobody looks at their windows. The GUI needs a display
// (DISPLAY or WAYLAND_DISPLAY) unless QT_QPA_PLATFORM is set; without one
// the answer is the reason to give, otherwise empty.
QString ChooseQtPlatform(Mode mode);

// The module file: the given path, or ZNmPrgse.so beside the executable.
QString ResolveModulePath(const QString &configured);

// What the host owns of the session and sets before the load: the
// application object's tag (the company) and title, and the session
// globals gStCodiUsua and gInSessionID.
void ApplySession(const HostConfig &config);

// The load's last argument: the host's version and the date of its
// executable (dd/mm/yyyy), separated by ";".
QString VersionAndDate();

// The refusal of a session whose company does not exist ("No existe la
// empresa 9"), or empty: the form's company dataset QryGnEmpre, opened on
// the application's company when the form was created, holds no row.
// Raises rtl::Exception when the form has no such dataset.
QString CompanyRefusal(const QWidget &form, qint32 company);

// One line about the session for the GUI's status line; no password.
QString SessionText(const HostConfig &config);

// The module loaded with the session for the life of the object: the load
// through ZOpLoadDll (or ZOpLoadDllW), the unload at the end. A load that
// fails (handle 0; the module has shown its error) is unloaded at once,
// since the objects it created stay referenced by the module until then,
// and raises rtl::Exception.
class LoadedModule
{
public:
    LoadedModule(ModuleLibrary &module, const HostConfig &config);
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    ModuleLibrary &Module() const { return m_module; }
    uint32_t Handle() const { return m_handle; }

private:
    ModuleLibrary &m_module;
    uint32_t m_handle = 0;
};

} // namespace znmhost
