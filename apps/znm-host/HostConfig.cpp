/*
 * Turns the command line and the INI settings file into one checked HostConfig, and prints the
 * help from the same option table. ParseCommandLine drives the work: CommandLine splits the
 * arguments against kOptions, ReadSettingsFile loads the INI, and each setting is then picked from
 * the option, the file or a default. Checks on the combined result follow, and the run mode is
 * settled last, because the rules for --resume and --report depend on it. What the user got wrong
 * leaves as a UsageError, including errors first raised by the INI reader or the remote settings
 * reader.
 */
#include "apps/znm-host/HostConfig.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace znmhost {

namespace {

// A settings file is a few lines; anything this large is something else.
constexpr qsizetype kMaxSettingsBytes = qsizetype(1) << 20;

// Spaces around the number are accepted, but empty text, trailing letters and values outside 32
// bits are refused. The message starts with the caller's wording in "what" and quotes the text
// untrimmed.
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
    // ADMIN stands in only when USER is not set at all. A login of "administrador" becomes
    // "ADMINIST".
    const QString login = qEnvironmentVariable("USER", QStringLiteral("ADMIN"));
    return login.toUpper().left(8);
}

// One option of the command line; a value name marks one that takes a value.
struct OptionSpec
{
    const char *Name;      // without "--"
    char Short;            // 0: none
    const char *ValueName; // null: a switch
    const char *Help;
};

// Parser and help both read this table, and the help keeps its order. A new row is accepted and
// listed at once, but has no effect until ParseCommandLine asks for it under the same name.
constexpr OptionSpec kOptions[] = {
    {"help", 'h', nullptr, "Muestra esta ayuda."},
    {"gui", 0, nullptr,
     "Abre la ventana del host con el formulario del módulo (predeterminado sin "
     "--year/--from/--to)."},
    {"batch", 0, nullptr,
     "Modo por lotes: llena las casillas, pulsa Aceptar y termina con el resultado del "
     "proceso."},
    {"server-info", 0, nullptr,
     "Muestra la identidad del servidor .NET que declara el módulo y termina."},
    {"config", 0, "archivo", "Archivo de configuración (INI)."},
    {"module", 0, "archivo", "Ruta de ZNmPrgse.so (predeterminado: junto al ejecutable)."},
    {"wide", 0, nullptr,
     "Carga por ZOpLoadDllW (textos UTF-16) en vez de ZOpLoadDll (cadenas OLE)."},
    {"driver", 0, "id", "Tipo de base de datos: SQLite o PG."},
    {"database", 0, "nombre", "Archivo (SQLite) o nombre de la base (PG)."},
    {"server", 0, "servidor[:puerto]",
     "Servidor o directorio del socket (PG), con \":puerto\" opcional."},
    {"db-user", 0, "nombre", "Usuario de la base de datos."},
    {"company", 0, "n", "Código de la empresa (predeterminado 1)."},
    {"user", 0, "código",
     "Código del usuario de la sesión (predeterminado: el nombre de ingreso en mayúsculas)."},
    {"session-id", 0, "n", "Número de la sesión (predeterminado: el número del proceso)."},
    {"params", 0, "texto", "Texto de parámetros de inicio para el módulo."},
    {"title", 0, "texto", "Título de la aplicación (predeterminado Nómina)."},
    {"year", 0, "n", "Año del presupuesto."},
    {"from", 0, "n", "Secuencial anterior."},
    {"to", 0, "n", "Nuevo secuencial."},
    {"report", 0, "archivo",
     "Por lotes: escribe el reporte de errores en PDF si el proceso termina con errores."},
    {"resume", 0, nullptr,
     "Por lotes: completa un nuevo secuencial que una corrida interrumpida dejó a medias "
     "(sólo copia sus tablas vacías)."},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid for the whole run; null means an unknown name, which the caller reports.
const OptionSpec *FindOption(QStringView name)
{
    for (const OptionSpec &o : kOptions)
        if (name == QLatin1String(o.Name))
            return &o;
    return nullptr;
}

const OptionSpec *FindShortOption(QChar letter)
{
    // Rows with no short form hold 0 and are skipped, so a null character cannot match them.
    for (const OptionSpec &o : kOptions)
        if (o.Short != 0 && letter == QLatin1Char(o.Short))
            return &o;
    return nullptr;
}

// The options given: "--name value", "--name=value", "-h"; a later value
// of the same option wins. Every refusal is a UsageError in Spanish.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments)
    {
        // Index 0 is the program's own name.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString &a = arguments[i];
            const OptionSpec *option = nullptr;
            std::optional<QString> inlineValue;
            if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
                // Only the first "=" splits, so a value may contain more of them. For
                // "--server=abc" eq is 8, and mid(2, 6) gives "server"; without "=" the length -1
                // takes the rest of the text.
                const qsizetype eq = a.indexOf(u'=');
                const QStringView name = QStringView(a).mid(2, eq < 0 ? -1 : eq - 2);
                option = FindOption(name);
                if (eq >= 0)
                    inlineValue = a.mid(eq + 1);
            } else if (a.size() == 2 && a[0] == u'-' && a[1] != u'-') {
                option = FindShortOption(a[1]);
            } else if (!a.startsWith(u'-') || a == QLatin1String("-")) {
                // Bare words, empty arguments and a lone "-" end here. Other dashed forms, such as
                // "--" or "-abc", pass through with no option found and are reported as unknown
                // below.
                throw UsageError(QStringLiteral("Argumento no esperado: %1").arg(a));
            }
            if (!option)
                throw UsageError(QStringLiteral("Opción desconocida: %1").arg(a));
            const QString shown = QStringLiteral("--") + QLatin1String(option->Name);
            if (!option->ValueName) {
                if (inlineValue)
                    throw UsageError(QStringLiteral("%1 no lleva valor").arg(shown));
                // A switch is stored with a null text; only the presence of its key counts, which
                // is what IsSet tests.
                m_values.insert(QLatin1String(option->Name), QString());
                continue;
            }
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    throw UsageError(QStringLiteral("Falta el valor de %1").arg(shown));
                // The next argument is taken as the value whatever it looks like, so "--title
                // --batch" sets the title to "--batch". Advancing i keeps it from being read again
                // as an option.
                inlineValue = arguments[++i];
            }
            m_values.insert(QLatin1String(option->Name), *inlineValue);
        }
    }

    bool IsSet(const char *name) const { return m_values.contains(QLatin1String(name)); }
    // An option that was not given yields a null text, just as a switch does, so callers that must
    // tell absent from empty ask IsSet first.
    QString Value(const char *name) const { return m_values.value(QLatin1String(name)); }

private:
    QHash<QString, QString> m_values;
};

// Whether two paths name one file (hard links and symbolic links included).
bool SameFile(const QString &a, const QString &b)
{
    struct stat sa
    {
    }, sb{};
    // Inode numbers are unique only within one device, so both fields must agree. If either path
    // cannot be examined the answer is false, as for a report file that does not exist yet.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The settings file: one that cannot be read is an error, whether named
// with --config or the default one; only a missing default file is no
// error (every value comes from the command line or the defaults).
rtl::TIniFile ReadSettingsFile(const QString &path, bool named)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a default path that is a dangling link counts as present and
    // goes on to the strict load. The same holds for failures other than ENOENT, such as a folder
    // that may not be searched.
    if (!named && ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
        return rtl::TIniFile::FromBytes(QByteArray());
    // The reader's own exception becomes a UsageError, so a bad file is reported in the same way
    // as a bad option.
    try {
        return rtl::TIniFile::LoadStrict(path, kMaxSettingsBytes);
    } catch (const rtl::EInOutError &e) {
        throw UsageError(e.Message());
    }
}

} // namespace

QString DefaultConfigFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/znmprgse/host.ini");
}

// Password is copied as it stands, and ParseCommandLine leaves it empty, so it must be filled in
// before this call. The company travels as decimal text.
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
    QString text = QStringLiteral(
        "Uso: znm-host [--gui | --batch | --server-info] [opciones]\n"
        "Host de prueba del módulo ZNmPrgse (Generación Secuencial de Presupuesto): carga "
        "ZNmPrgse.so, le pasa la sesión y muestra su formulario o lo ejecuta por lotes.\n"
        "\nOpciones:\n");
    QList<QPair<QString, QString>> rows;
    // The help is built in two passes: the first finds the widest left column, the second pads
    // every row to it. The widest row, "  --server <servidor[:puerto]>", has 30 characters, so
    // with the gap of two each description starts after 32.
    qsizetype width = 0;
    for (const OptionSpec &o : kOptions) {
        QString left = QStringLiteral("  ");
        if (o.Short)
            left += QStringLiteral("-%1, ").arg(QLatin1Char(o.Short));
        left += QStringLiteral("--") + QLatin1String(o.Name);
        // Decoding before measuring matters: "código" counts as 6 characters, not as its 7 UTF-8
        // bytes.
        if (o.ValueName)
            left += QStringLiteral(" <%1>").arg(QString::fromUtf8(o.ValueName));
        width = std::max(width, left.size());
        rows.append({left, QString::fromUtf8(o.Help)});
    }
    for (const auto &[left, help] : rows)
        text += left.leftJustified(width + 2) + help + u'\n';
    // arg applies to this last literal alone, before it is appended, so the text collected above
    // is not searched for place markers.
    text += QStringLiteral(
                "\nLa clave de la base de datos se toma de la variable de entorno ZNM_DB_PASSWORD; "
                "si falta y la base es PG, se pide sin eco en la terminal.\n"
                "Archivo de configuración predeterminado: %1\n"
                "Estado de salida por lotes: 0 terminado sin errores, 1 terminado con errores, "
                "2 datos rechazados o uso incorrecto, 3 el host no pudo ejecutar el módulo.\n"
                "Servidor de aplicaciones en red: sección [AppServer] del archivo de "
                "configuración, Address=equipo:puerto[,equipo:puerto...] y CAFile=autoridad.pem "
                "(opcionales CertFile, KeyFile, ConnectTimeout y CallTimeout en segundos); sin "
                "Address se usa el servidor integrado.\n")
                .arg(DefaultConfigFile());
    return text;
}

HostConfig ParseCommandLine(const QStringList &arguments)
{
    // This runs before the parser because the parser's unknown-option message quotes the whole
    // argument, and "--password=..." would then show the password. The scan covers values too, so
    // no argument may begin this way.
    for (const QString &a : arguments.mid(1))
        if (a.startsWith(QLatin1String("--password")) || a.startsWith(QLatin1String("-password")))
            throw UsageError(QStringLiteral("La clave no se da en la línea de órdenes: use la "
                                            "variable de entorno ZNM_DB_PASSWORD"));
    const CommandLine cl(arguments);

    HostConfig c;
    // Help returns before the settings file is touched, so a broken file cannot keep the user from
    // reading it. Unknown options are still refused, since the parser has already run.
    if (cl.IsSet("help")) {
        c.RunMode = Mode::Help;
        return c;
    }

    const bool named = cl.IsSet("config");
    c.ConfigFile = named ? cl.Value("config") : DefaultConfigFile();
    const rtl::TIniFile ini = ReadSettingsFile(c.ConfigFile, named);
    // Finding the key is enough to refuse the file; its value is neither read nor shown.
    if (ini.ValueExists(QStringLiteral("Database"), QStringLiteral("Password")))
        throw UsageError(QStringLiteral("%1: la clave no se guarda en el archivo de "
                                        "configuración; use la variable de entorno "
                                        "ZNM_DB_PASSWORD")
                             .arg(c.ConfigFile));

    // The command line over the file over the default.
    auto pick = [&](const char *option, const char *section, const char *key, const QString &def) {
        // Presence decides, not content: "--server=" replaces a server named in the file with an
        // empty one.
        if (cl.IsSet(option))
            return cl.Value(option);
        return ini.ReadString(QLatin1String(section), QLatin1String(key), def);
    };
    c.ModulePath = pick("module", "Module", "Path", QString());
    c.Driver = pick("driver", "Database", "Driver", c.Driver);
    c.Database = pick("database", "Database", "Database", QString());
    c.Server = pick("server", "Database", "Server", QString());
    c.DbUser = pick("db-user", "Database", "User", QString());
    // This only makes sure that the text is a number; the permitted range is checked further down.
    c.Company = ReadNumber(pick("company", "Session", "Company", QStringLiteral("1")),
                           QStringLiteral("La empresa"));
    // Only the login default is capitalised and cut to eight characters; a code from the option or
    // the file is kept as written.
    c.UserCode = pick("user", "Session", "User", LoginUserCode());
    // The process number goes in as text so that the default and a given value take the same path
    // through ReadNumber.
    c.SessionId =
        ReadNumber(pick("session-id", "Session", "SessionID", QString::number(qint32(getpid()))),
                   QStringLiteral("El número de sesión"));
    c.StartupParameters = pick("params", "Session", "Parameters", QString());
    c.Title = pick("title", "Host", "Title", c.Title);
    c.WideLoad = cl.IsSet("wide");
    try {
        // The settings reader asks for its keys through this function, which looks only in
        // [AppServer] and answers a missing key with an empty text. Its errors get the file's name
        // in front, to show where the bad value is.
        c.AppServer = remote::ReadClientSettings([&](const QString &key) {
            return ini.ReadString(QStringLiteral("AppServer"), key, QString());
        });
    } catch (const remote::ERemoteError &e) {
        throw UsageError(QStringLiteral("%1: %2").arg(c.ConfigFile, e.Message()));
    }

    // The comparison is case-sensitive, so "sqlite" is refused. The check covers the option and
    // the file alike, since it looks at the picked value.
    if (c.Driver != QLatin1String("SQLite") && c.Driver != QLatin1String("PG"))
        throw UsageError(QStringLiteral("Tipo de base de datos no admitido: \"%1\" (SQLite o PG)")
                             .arg(c.Driver));
    // The remote server works on a PostgreSQL database; beside a file of the
    // host's own, the server's copies and the host's log would be in two
    // databases.
    if (!c.AppServer.Addresses.isEmpty() && c.Driver != QLatin1String("PG"))
        throw UsageError(QStringLiteral("%1: el servidor de aplicaciones en red ([AppServer] "
                                        "Address) trabaja sobre una base PG, no %2")
                             .arg(c.ConfigFile, c.Driver));
    // The company travels as a small integer; a larger code would name
    // another company.
    if (c.Company < 0 || c.Company > 32767)
        throw UsageError(
            QStringLiteral("La empresa %1 no es un código válido (0 a 32767)").arg(c.Company));
    // --server-info is the one mode past this point that needs no database; the driver and company
    // checks above still apply to it.
    if (c.Database.isEmpty() && !cl.IsSet("server-info"))
        throw UsageError(QStringLiteral("Falta la base de datos: --database o [Database] "
                                        "Database en %1")
                             .arg(c.ConfigFile));

    // An optional keeps "not given" apart from "given empty": "--from=" holds an empty text, while
    // leaving --from out holds nothing. The texts are not checked as numbers here.
    if (cl.IsSet("year"))
        c.Year = cl.Value("year");
    if (cl.IsSet("from"))
        c.From = cl.Value("from");
    if (cl.IsSet("to"))
        c.To = cl.Value("to");
    c.ReportFile = cl.Value("report");
    c.Resume = cl.IsSet("resume");

    // Any one of the three values selects batch mode, even an empty one, because the test is
    // whether the optional holds something.
    const bool batch = cl.IsSet("batch") || c.Year || c.From || c.To;
    if (cl.IsSet("server-info")) {
        // The derived flag is used here, so --server-info with --year is refused just like
        // --server-info with --batch.
        if (cl.IsSet("gui") || batch)
            throw UsageError(QStringLiteral("--server-info no se combina con otro modo"));
        c.RunMode = Mode::ServerInfo;
    } else if (cl.IsSet("gui")) {
        // Only the literal --batch conflicts with --gui. With "--gui --year 5" the mode is Gui
        // although the batch flag above is true.
        if (cl.IsSet("batch"))
            throw UsageError(QStringLiteral("--gui y --batch se excluyen"));
        c.RunMode = Mode::Gui;
    } else {
        c.RunMode = batch ? Mode::Batch : Mode::Gui;
    }
    // --resume does not select batch mode by itself: given alone the mode is Gui, and it is
    // refused here.
    if (c.Resume && c.RunMode != Mode::Batch)
        throw UsageError(QStringLiteral("--resume sólo sirve en el modo por lotes"));
    if (cl.IsSet("report")) {
        if (c.RunMode != Mode::Batch)
            throw UsageError(QStringLiteral("--report sólo sirve en el modo por lotes"));
        if (c.ReportFile.isEmpty())
            throw UsageError(QStringLiteral("--report necesita el nombre de un archivo"));
        // Only for SQLite is Database a path; for PG it is a database name and there is no file to
        // compare. Writing the report over the database would destroy it, also when the two paths
        // differ but a link joins them.
        if (c.Driver == QLatin1String("SQLite") && SameFile(c.ReportFile, c.Database))
            throw UsageError(
                QStringLiteral("--report %1 es la base de datos misma").arg(c.ReportFile));
    }
    return c;
}

} // namespace znmhost
