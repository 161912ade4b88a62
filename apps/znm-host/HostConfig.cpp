#include "apps/znm-host/HostConfig.h"

#include "platform/rtl/IniFile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace znmhost {

namespace {

qint32 ReadNumber(const QString &text, const QString &what)
{
    bool ok = false;
    const qint32 n = text.trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("%1 no es un número entero: \"%2\"").arg(what, text));
    return n;
}

// The user code of the session when neither the command line nor the file
// gives one: the login name in capitals, as wide as the log's user column.
QString LoginUserCode()
{
    const QString login = qEnvironmentVariable("USER", QStringLiteral("ADMIN"));
    return login.toUpper().left(8);
}

struct Options
{
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Muestra esta ayuda.")};
    QCommandLineOption Gui{QStringLiteral("gui"),
                           QStringLiteral("Abre la ventana del host con el formulario del módulo "
                                          "(predeterminado sin --year/--from/--to).")};
    QCommandLineOption Batch{QStringLiteral("batch"),
                             QStringLiteral("Modo por lotes: llena las casillas, pulsa Aceptar y "
                                            "termina con el resultado del proceso.")};
    QCommandLineOption ServerInfo{
        QStringLiteral("server-info"),
        QStringLiteral("Muestra la identidad del servidor .NET que declara el módulo y termina.")};
    QCommandLineOption Config{QStringLiteral("config"),
                              QStringLiteral("Archivo de configuración (INI)."),
                              QStringLiteral("file")};
    QCommandLineOption Module{QStringLiteral("module"),
                              QStringLiteral("Ruta de ZNmPrgse.so (predeterminado: junto al "
                                             "ejecutable)."),
                              QStringLiteral("file")};
    QCommandLineOption Wide{QStringLiteral("wide"),
                            QStringLiteral("Carga por ZOpLoadDllW (textos UTF-16) en vez de "
                                           "ZOpLoadDll (cadenas OLE).")};
    QCommandLineOption Driver{QStringLiteral("driver"),
                              QStringLiteral("Tipo de base de datos: SQLite o PG."),
                              QStringLiteral("id")};
    QCommandLineOption Database{QStringLiteral("database"),
                                QStringLiteral("Archivo (SQLite) o nombre de la base (PG)."),
                                QStringLiteral("name")};
    QCommandLineOption Server{QStringLiteral("server"),
                              QStringLiteral("Servidor o directorio del socket (PG), con "
                                             "\":puerto\" opcional."),
                              QStringLiteral("host[:port]")};
    QCommandLineOption DbUser{QStringLiteral("db-user"),
                              QStringLiteral("Usuario de la base de datos."),
                              QStringLiteral("name")};
    QCommandLineOption Company{QStringLiteral("company"),
                               QStringLiteral("Código de la empresa (predeterminado 1)."),
                               QStringLiteral("n")};
    QCommandLineOption User{QStringLiteral("user"),
                            QStringLiteral("Código del usuario de la sesión (predeterminado: el "
                                           "nombre de ingreso en mayúsculas)."),
                            QStringLiteral("code")};
    QCommandLineOption SessionId{QStringLiteral("session-id"),
                                 QStringLiteral("Número de la sesión (predeterminado: el número "
                                                "del proceso)."),
                                 QStringLiteral("n")};
    QCommandLineOption Params{QStringLiteral("params"),
                              QStringLiteral("Texto de parámetros de inicio para el módulo."),
                              QStringLiteral("text")};
    QCommandLineOption Title{QStringLiteral("title"),
                             QStringLiteral("Título de la aplicación (predeterminado Nómina)."),
                             QStringLiteral("text")};
    QCommandLineOption Year{QStringLiteral("year"), QStringLiteral("Año del presupuesto."),
                            QStringLiteral("n")};
    QCommandLineOption From{QStringLiteral("from"), QStringLiteral("Secuencial anterior."),
                            QStringLiteral("n")};
    QCommandLineOption To{QStringLiteral("to"), QStringLiteral("Nuevo secuencial."),
                          QStringLiteral("n")};
    QCommandLineOption Report{QStringLiteral("report"),
                              QStringLiteral("Por lotes: escribe el reporte de errores en PDF "
                                             "si el proceso termina con errores."),
                              QStringLiteral("file")};

    void AddTo(QCommandLineParser &parser) const
    {
        parser.addOptions({Help,   Gui,      Batch,  ServerInfo, Config,  Module, Wide,
                           Driver, Database, Server, DbUser,     Company, User,   SessionId,
                           Params, Title,    Year,   From,       To,      Report});
    }
};

// One parser per use: QCommandLineParser keeps the state of its last parse.
struct CommandLine
{
    Options O;
    QCommandLineParser Parser;

    CommandLine()
    {
        Parser.setApplicationDescription(QStringLiteral(
            "Host de prueba del módulo ZNmPrgse (Generación Secuencial de Presupuesto): carga "
            "ZNmPrgse.so, le pasa la sesión y muestra su formulario o lo ejecuta por lotes."));
        O.AddTo(Parser);
    }
};

} // namespace

QString DefaultConfigFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/znmprgse/host.ini");
}

LoadArguments HostConfig::LoadArgs(const QString &versionAndDate) const
{
    LoadArguments a;
    a.Protocol = Driver;
    a.Alias = Database;
    a.Server = Server;
    a.User = DbUser;
    a.Password = Password;
    a.Company = QString::number(Company);
    a.StartupParameters = StartupParameters;
    a.VersionAndDate = versionAndDate;
    return a;
}

QString UsageText()
{
    CommandLine cl;
    // Without an application object the parser cannot name the program.
    QString text =
        cl.Parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("znm-host"));
    text += QStringLiteral(
                "\nLa clave de la base de datos se toma de la variable de entorno ZNM_DB_PASSWORD; "
                "si falta y la base es PG, se pide sin eco en la terminal.\n"
                "Archivo de configuración predeterminado: %1\n"
                "Estado de salida por lotes: 0 terminado sin errores, 1 terminado con errores, "
                "2 datos rechazados o uso incorrecto, 3 el host no pudo ejecutar el módulo.\n")
                .arg(DefaultConfigFile());
    return text;
}

HostConfig ParseCommandLine(const QStringList &arguments)
{
    for (const QString &a : arguments.mid(1))
        if (a.startsWith(QLatin1String("--password")) || a.startsWith(QLatin1String("-password")))
            throw UsageError(QStringLiteral("la clave no se da en la línea de órdenes: use la "
                                            "variable de entorno ZNM_DB_PASSWORD"));
    CommandLine cl;
    QCommandLineParser &parser = cl.Parser;
    const Options &o = cl.O;
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("argumento no esperado: %1").arg(parser.positionalArguments().first()));

    HostConfig c;
    if (parser.isSet(o.Help)) {
        c.RunMode = Mode::Help;
        return c;
    }

    c.ConfigFile = parser.isSet(o.Config) ? parser.value(o.Config) : DefaultConfigFile();
    if (parser.isSet(o.Config) && !QFileInfo::exists(c.ConfigFile))
        throw UsageError(
            QStringLiteral("no existe el archivo de configuración %1").arg(c.ConfigFile));
    const rtl::TIniFile ini(c.ConfigFile);
    if (ini.ValueExists(QStringLiteral("Database"), QStringLiteral("Password")))
        throw UsageError(QStringLiteral("%1: la clave no se guarda en el archivo de "
                                        "configuración; use la variable de entorno "
                                        "ZNM_DB_PASSWORD")
                             .arg(c.ConfigFile));

    // The command line over the file over the default.
    auto pick = [&](const QCommandLineOption &option, const char *section, const char *key,
                    const QString &def) {
        if (parser.isSet(option))
            return parser.value(option);
        return ini.ReadString(QLatin1String(section), QLatin1String(key), def);
    };
    c.ModulePath = pick(o.Module, "Module", "Path", QString());
    c.Driver = pick(o.Driver, "Database", "Driver", c.Driver);
    c.Database = pick(o.Database, "Database", "Database", QString());
    c.Server = pick(o.Server, "Database", "Server", QString());
    c.DbUser = pick(o.DbUser, "Database", "User", QString());
    c.Company = ReadNumber(pick(o.Company, "Session", "Company", QStringLiteral("1")),
                           QStringLiteral("La empresa"));
    c.UserCode = pick(o.User, "Session", "User", LoginUserCode());
    c.SessionId =
        ReadNumber(pick(o.SessionId, "Session", "SessionID", QString::number(qint32(getpid()))),
                   QStringLiteral("El número de sesión"));
    c.StartupParameters = pick(o.Params, "Session", "Parameters", QString());
    c.Title = pick(o.Title, "Host", "Title", c.Title);
    c.WideLoad = parser.isSet(o.Wide);

    if (c.Driver != QLatin1String("SQLite") && c.Driver != QLatin1String("PG"))
        throw UsageError(QStringLiteral("tipo de base de datos no admitido: \"%1\" (SQLite o PG)")
                             .arg(c.Driver));
    if (c.Database.isEmpty() && !parser.isSet(o.ServerInfo))
        throw UsageError(QStringLiteral("falta la base de datos: --database o [Database] "
                                        "Database en %1")
                             .arg(c.ConfigFile));

    if (parser.isSet(o.Year))
        c.Year = parser.value(o.Year);
    if (parser.isSet(o.From))
        c.From = parser.value(o.From);
    if (parser.isSet(o.To))
        c.To = parser.value(o.To);
    c.ReportFile = parser.value(o.Report);

    const bool batch = parser.isSet(o.Batch) || c.Year || c.From || c.To;
    if (parser.isSet(o.ServerInfo)) {
        if (parser.isSet(o.Gui) || batch)
            throw UsageError(QStringLiteral("--server-info no se combina con otro modo"));
        c.RunMode = Mode::ServerInfo;
    } else if (parser.isSet(o.Gui)) {
        if (parser.isSet(o.Batch))
            throw UsageError(QStringLiteral("--gui y --batch se excluyen"));
        c.RunMode = Mode::Gui;
    } else {
        c.RunMode = batch ? Mode::Batch : Mode::Gui;
    }
    if (!c.ReportFile.isEmpty() && c.RunMode != Mode::Batch)
        throw UsageError(QStringLiteral("--report sólo sirve en el modo por lotes"));
    return c;
}

} // namespace znmhost
