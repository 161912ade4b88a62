#pragma once

#include "apps/znm-host/ModuleLibrary.h"
#include "platform/remote/ClientSettings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace znmhost {

// A command line or settings file the host cannot use; main prints the
// message with the usage and exits with status 2.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

enum class Mode
{
    Gui,
    Batch,
    Help,
    ServerInfo
};

// Everything the host needs for one session, from the command line over
// the settings file over the defaults.
struct HostConfig
{
    Mode RunMode = Mode::Gui;
    QString ConfigFile;    // the settings file read (the default need not exist)
    QString ModulePath;    // ZNmPrgse.so; empty: beside the executable
    bool WideLoad = false; // ZOpLoadDllW instead of ZOpLoadDll

    QString Driver = QStringLiteral("SQLite");
    QString Database;
    QString Server; // host or socket directory, optional ":port"
    QString DbUser;
    QString Password; // from ZNM_DB_PASSWORD or the prompt only

    qint32 Company = 1;
    QString UserCode; // the session's user code
    qint32 SessionId = 0;
    QString StartupParameters;
    QString Title = QStringLiteral("Nómina");

    // [AppServer]: with an Address the application server is the remote
    // one (znm-appserver) instead of the in-process one.
    remote::ClientSettings AppServer;

    // Batch: the texts for the form's three boxes; a box left out keeps
    // what the form shows (the current year, empty sequences).
    std::optional<QString> Year;
    std::optional<QString> From;
    std::optional<QString> To;
    QString ReportFile;  // --report: the error report as PDF
    bool Resume = false; // --resume: complete an interrupted new sequence

    // The load's nine arguments.
    LoadArguments LoadArgs(const QString &versionAndDate) const;
};

// The settings file when --config does not name one:
// $XDG_CONFIG_HOME/znmprgse/host.ini, ~/.config/znmprgse/host.ini when
// XDG_CONFIG_HOME is unset or empty.
QString DefaultConfigFile();

// Reads the command line (argv[0] first) and the settings file it names or
// the default one. The password is not read here (see ReadPassword).
// Raises UsageError, in Spanish, for unknown options, missing values,
// numbers that do not read, a password given as an option or in the file,
// conflicting modes, a settings file that is named and missing, or that
// exists and cannot be read (a folder, no permission, not text, not INI,
// over 1 MiB), and a report file that is the SQLite database itself.
HostConfig ParseCommandLine(const QStringList &arguments);

// The --help text.
QString UsageText();

} // namespace znmhost
