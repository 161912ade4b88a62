/*
 * Prepares the process and the session around the module, and holds the module loaded. The order
 * matters: the Qt platform is chosen before the application object exists, ApplySession runs
 * before the load, and CompanyRefusal can be asked only once the load has created the form.
 * LoadedModule ties load and unload to one object's life.
 */
#include "apps/znm-host/HostSession.h"

#include "host/session/SessionGlobals.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace znmhost {

QString ChooseQtPlatform(Mode mode)
{
    // Set but empty also counts as the user's choice.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return QString();
    if (mode != Mode::Gui) {
        // Qt reads this variable when the application object is constructed, so setting it later
        // would have no effect.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return QString();
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("no hay pantalla para el modo gráfico (ni DISPLAY ni WAYLAND_DISPLAY); "
                          "use el modo por lotes (--year, --from, --to)");
}

QString ResolveModulePath(const QString &configured)
{
    // A configured path is returned unchecked; ModuleLibrary reports a missing file.
    if (!configured.isEmpty())
        return configured;
    // Beside the executable in a build tree; in an installed tree, in the
    // module folder relative to the executable, wherever the prefix is.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The link to the executable has been resolved, so a start through a symbolic link still
    // searches beside the real file.
    const QDir bin = QFileInfo(exe).dir();
    const QString beside = bin.filePath(QStringLiteral("ZNmPrgse.so"));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(bin.filePath(QStringLiteral(ZNM_MODULE_DIR_FROM_BIN "/ZNmPrgse.so")));
}

void ApplySession(const HostConfig &config)
{
    ui::Application().SetTag(config.Company);
    ui::Application().SetTitle(config.Title);
    Sesion().gStCodiUsua = config.UserCode;
    Sesion().gInSessionID = config.SessionId;
}

QString VersionAndDate()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The date is the file's modification time, so copying the executable can change it.
    const QDate built = QFileInfo(exe).lastModified().date();
    return QStringLiteral("%1;%2").arg(QStringLiteral(ZNM_HOST_VERSION),
                                       built.toString(QStringLiteral("dd/MM/yyyy")));
}

QString CompanyRefusal(const QWidget &form, qint32 company)
{
    const auto *companies = form.findChild<const data::TDataSet *>(QStringLiteral("QryGnEmpre"));
    if (!companies)
        throw rtl::Exception(QStringLiteral("El formulario %1 no tiene el conjunto QryGnEmpre")
                                 .arg(form.objectName()));
    // A dataset that was not opened is treated like one without rows.
    if (companies->Active() && !companies->IsEmpty())
        return QString();
    return QStringLiteral("No existe la empresa %1").arg(company);
}

QString SessionText(const HostConfig &config)
{
    QString where = config.Database;
    if (!config.Server.isEmpty())
        where += QStringLiteral(" en ") + config.Server;
    // The last arg call fills %4 and %5 together, so a percent sign in the driver or database text
    // is not taken for a marker.
    return QStringLiteral("Empresa %1 · Usuario %2 · Sesión %3 · %4 %5")
        .arg(config.Company)
        .arg(config.UserCode)
        .arg(config.SessionId)
        .arg(config.Driver, where);
}

LoadedModule::LoadedModule(ModuleLibrary &module, const HostConfig &config) : m_module(module)
{
    const LoadArguments arguments = config.LoadArgs(VersionAndDate());
    m_handle = config.WideLoad ? module.LoadW(arguments) : module.Load(arguments);
    // A constructor that throws gets no destructor call, so the unload must happen here.
    if (m_handle == 0) {
        // The module has shown why; what it created so far goes now.
        module.Unload();
        throw rtl::Exception(QStringLiteral("la carga del módulo %1 falló").arg(module.Path()));
    }
}

// The module is held by reference and must outlive this object.
LoadedModule::~LoadedModule()
{
    m_module.Unload();
}

} // namespace znmhost
