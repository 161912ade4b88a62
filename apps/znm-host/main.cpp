// znm-host: the stand-in for the suite's host program. It loads the
// process module ZNmPrgse.so with dlopen, hands it the session and either
// embeds its form in a window (GUI) or drives the form by itself (batch).
// `znm-host --help` lists the options; docs/host-program.md tells more.

#include "apps/znm-host/BatchRun.h"
#include "apps/znm-host/HostConfig.h"
#include "apps/znm-host/HostSession.h"
#include "apps/znm-host/HostWindow.h"
#include "apps/znm-host/ModuleLibrary.h"
#include "apps/znm-host/Password.h"
#include "apps/znm-host/RemoteClient.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

using namespace znmhost;

namespace {

int ShowServerInfo(ModuleLibrary &module)
{
    PrintLine(stdout, QStringLiteral("getServerGuidNet   %1").arg(module.ServerGuidNet()));
    PrintLine(stdout, QStringLiteral("getServerNameNet   %1").arg(module.ServerNameNet()));
    PrintLine(stdout, QStringLiteral("getServerPublicT   %1").arg(module.ServerPublicToken()));
    PrintLine(stdout, QStringLiteral("getServerGuidNetW  %1").arg(module.ServerGuidNetW()));
    PrintLine(stdout, QStringLiteral("getServerNameNetW  %1").arg(module.ServerNameNetW()));
    PrintLine(stdout, QStringLiteral("getServerPublicTW  %1").arg(module.ServerPublicTokenW()));
    return 0;
}

// A company that does not exist is refused before anything is shown or run.
bool CompanyExists(QWidget &form, const HostConfig &config)
{
    const QString refusal = CompanyRefusal(form, config.Company);
    if (refusal.isEmpty())
        return true;
    PrintLine(stderr, refusal);
    if (config.RunMode == Mode::Gui)
        ui::Application().MessageBox(refusal, config.Title, ui::MB_OK | ui::MB_ICONSTOP);
    return false;
}

QWidget &ModuleForm(const LoadedModule &loaded)
{
    QWidget *form = FindModuleForm(loaded.Handle());
    if (!form)
        throw rtl::Exception(
            QStringLiteral("La ventana %1 que devolvió el módulo no es de este proceso")
                .arg(loaded.Handle()));
    return *form;
}

int RunGui(LoadedModule &loaded, const HostConfig &config)
{
    if (!CompanyExists(ModuleForm(loaded), config))
        return kRefused;
    HostWindow window(loaded.Module(), loaded.Handle(), SessionText(config));
    // Boxes given on the command line come filled in; the person accepts.
    FillBoxes(*window.Form(), {config.Year, config.From, config.To, QString()});
    window.show();
    return QApplication::exec();
}

int RunBatch(LoadedModule &loaded, const HostConfig &config)
{
    QWidget &form = ModuleForm(loaded);
    if (!CompanyExists(form, config))
        return kRefused;
    BatchRun run(form, stdout, stderr);
    return run.Run({config.Year, config.From, config.To, config.ReportFile, config.Resume});
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    HostConfig config;
    try {
        config = ParseCommandLine(arguments);
    } catch (const UsageError &e) {
        PrintLine(
            stderr,
            QStringLiteral("znm-host: %1\nznm-host --help muestra las opciones.").arg(e.Message()));
        return kRefused;
    }
    // The session's settings choose the application server: with an
    // address, the connection's server is the remote one.
    if (!config.AppServer.Addresses.isEmpty()) {
        try {
            UseRemoteServer(config.AppServer);
        } catch (const rtl::Exception &e) {
            PrintLine(stderr, QStringLiteral("znm-host: ") + e.Message());
            return kHostFailure;
        }
    }
    if (config.RunMode == Mode::Help) {
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const QString refusal = ChooseQtPlatform(config.RunMode); !refusal.isEmpty()) {
        PrintLine(stderr, QStringLiteral("znm-host: ") + refusal);
        return kHostFailure;
    }
    // Read (and taken out of the environment) before the module can see it;
    // --server-info needs none and asks for none.
    config.Password = ReadPassword(
        config.Driver, QStringLiteral("Clave de %1 en %2: ").arg(config.DbUser, config.Database),
        config.RunMode != Mode::ServerInfo);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("znm-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZNM_HOST_VERSION));
    if (!ui::InstallSpanishDesktop(app) && config.RunMode == Mode::Gui)
        PrintLine(stderr, QStringLiteral("znm-host: faltan las traducciones de Qt al español "
                                         "(qt6-translations-l10n); sus textos saldrán en inglés"));
    try {
        ModuleLibrary module(ResolveModulePath(config.ModulePath));
        if (config.RunMode == Mode::ServerInfo)
            return ShowServerInfo(module);
        // A mistyped SQLite path is the caller's mistake, not the module's:
        // nothing opens (or creates) a missing file, so say so before the load.
        if (config.Driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 &&
            config.Database != QLatin1String(":memory:") && !QFileInfo::exists(config.Database)) {
            PrintLine(stderr,
                      QStringLiteral("znm-host: No existe la base de datos ") + config.Database);
            return kRefused;
        }
        ApplySession(config);
        // In batch no box may wait for a person, not even one of the load.
        std::optional<ui::ScopedMessageBoxHandler> unattended;
        if (config.RunMode == Mode::Batch)
            unattended.emplace([](const QString &text, const QString &, int flags) {
                return PrintMessageBox(stdout, stderr, text, flags);
            });
        LoadedModule loaded(module, config);
        return config.RunMode == Mode::Gui ? RunGui(loaded, config) : RunBatch(loaded, config);
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const rtl::Exception *>(&e);
        PrintLine(stderr, QStringLiteral("znm-host: ") +
                              (own ? own->Message() : QString::fromUtf8(e.what())));
        return kHostFailure;
    }
}
