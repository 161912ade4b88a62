// znm-demodb --driver SQLite|PG --database NAME [--server HOST --port N --user USER]
//            [--small] [--replace | --if-missing]
//
// Creates the suite's tables and loads the demonstration data. The password
// of a PostgreSQL user comes from the environment variable ZNM_DB_PASSWORD,
// never from the command line. A PostgreSQL database that does not exist is
// created first (the user needs the right to create databases).
//
// Exit status: 0 done (or nothing to do with --if-missing), 1 failure,
// 2 wrong usage.

#include "platform/data/SqlConnection.h"
#include "server/Catalog.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTranslator>
#include <cstdio>

namespace {

void Print(FILE *to, const QString &text)
{
    // The text is passed through %s and is not the format itself, so a percent sign in a name or
    // an error message prints as it stands.
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// Creates a PostgreSQL database that does not exist yet, connecting to the
// server's maintenance database with the same credentials.
void EnsurePgDatabase(const data::ConnectionParams &params)
{
    // CREATE DATABASE takes no bound parameters and the name goes into it unquoted, so it must be
    // a plain identifier. One first character plus up to 62 more makes 63, the identifier length
    // PostgreSQL keeps by default.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plainName.match(params.Database).hasMatch())
        throw rtl::EDatabaseError(
            QStringLiteral("Nombre de base de datos no admitido: \"%1\" (letras, dígitos y _)")
                .arg(params.Database));
    // Works on a copy, because the caller still needs the original database name for its own
    // connection.
    data::ConnectionParams maintenance = params;
    maintenance.Database = QStringLiteral("postgres");
    data::SqlConnection server(maintenance);
    const QString operation = QStringLiteral("Creación de la base de datos");
    QSqlQuery exists = data::PrepareChecked(
        server.Database(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
        operation);
    // PostgreSQL folds unquoted identifiers to lower case, so CREATE DATABASE Demo is recorded as
    // demo. Looking for "Demo" in pg_database would miss it.
    exists.addBindValue(params.Database.toLower());
    data::ExecChecked(exists, operation);
    if (exists.next())
        return;
    // Releases the result of the SELECT before the same connection runs another statement.
    exists.finish();
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so keep this outside one.
    // template0 is named because it accepts an encoding other than the one template1 was made
    // with.
    data::ExecChecked(server.Database(),
                      QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                          .arg(params.Database),
                      operation);
}

// Returns -1 when the query fails or gives no row, instead of throwing, so a failed count does not
// turn a finished load into an error. The table name is joined to the SQL as it stands; main
// passes names from server::Tables().
qlonglong CountRows(const data::SqlConnection &connection, const QString &table)
{
    QSqlQuery q(connection.Database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

// Works in three stages: read the options, check them into ConnectionParams, then create the
// schema and load it. The checks made here return 2 before a connection is opened, while an
// rtl::Exception from the database stage returns 1.
int main(int argc, char **argv)
{
    // Must exist before the translator is installed and the command line is processed, as both
    // work through the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("znm-demodb"));
    // Qt's own words in the help ("Uso", "Opciones") in Spanish, as the rest.
    QTranslator qtSpanish;
    // A missing translation file is not an error: Qt's own words then stay in English. The
    // translator is a local of main because installTranslator does not take ownership of it.
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtSpanish);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Crea el esquema y los datos de demostración. La clave del usuario se toma de la "
        "variable de entorno ZNM_DB_PASSWORD."));
    // Qt's own help option is described in English.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption driver(QStringLiteral("driver"),
                                    QStringLiteral("Tipo de base de datos: SQLite o PG."),
                                    QStringLiteral("tipo"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Archivo (SQLite) o nombre de la base de datos (PG)."),
        QStringLiteral("nombre"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Servidor o directorio del socket (PG)."),
                                    QStringLiteral("equipo"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Puerto (PG)."),
                                  QStringLiteral("n"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Usuario (PG)."),
                                  QStringLiteral("nombre"));
    // Without a value name the option is a plain switch, as are the two after it; those above take
    // a value.
    const QCommandLineOption small(QStringLiteral("small"),
                                   QStringLiteral("Pocos registros por tabla (pruebas)."));
    const QCommandLineOption replace(
        QStringLiteral("replace"),
        QStringLiteral("Reemplaza el esquema y los datos que la base ya tenga."));
    const QCommandLineOption ifMissing(
        QStringLiteral("if-missing"),
        QStringLiteral("No hace nada si la base ya tiene el esquema."));
    parser.addOptions({help, driver, database, server, port, user, small, replace, ifMissing});
    // On an unknown option or a missing value, process prints the error and ends the program
    // itself, so the code below sees a line that parsed.
    parser.process(app);
    // The help option is a hand-made one, so the parser does not act on it. It is tested before
    // the required options so that --help works alone.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    // Driver and database are required, --replace and --if-missing exclude each other, and a stray
    // word without an option is refused too.
    if (!parser.isSet(driver) || !parser.isSet(database) ||
        (parser.isSet(replace) && parser.isSet(ifMissing)) ||
        !parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("uso: znm-demodb --driver SQLite|PG --database NOMBRE "
                                     "[--server HOST --port N --user USUARIO] [--small] "
                                     "[--replace | --if-missing]"));
        return 2;
    }

    // Options that were not given read as empty strings, and so does an unset password variable.
    data::ConnectionParams params;
    params.DriverID = parser.value(driver);
    params.Database = parser.value(database);
    params.Server = parser.value(server);
    params.UserName = parser.value(user);
    params.Password = qEnvironmentVariable("ZNM_DB_PASSWORD");
    // Without --port the member keeps the default that ConnectionParams gives it.
    if (parser.isSet(port)) {
        bool ok = false;
        params.Port = parser.value(port).toInt(&ok);
        // toInt reports text such as "abc" through ok, while 0, negative numbers and 70000 are
        // caught by the range 1 to 65535.
        if (!ok || params.Port <= 0 || params.Port > 65535) {
            Print(stderr,
                  QStringLiteral("znm-demodb: puerto no válido: %1").arg(parser.value(port)));
            return 2;
        }
    }

    try {
        const data::Engine engine = data::EngineOf(params.DriverID);
        if (engine == data::Engine::PG)
            EnsurePgDatabase(params);
        // The one program that creates a SQLite database.
        data::SqlConnection connection(params, data::OpenMode::CreateIfMissing);
        // An existing schema has three outcomes: --if-missing leaves it and returns 0, --replace
        // drops it and goes on, and neither one is an error with status 1. On a database without
        // the schema both switches make no difference.
        if (server::HasSchema(connection)) {
            if (parser.isSet(ifMissing)) {
                Print(stdout,
                      QStringLiteral("znm-demodb: %1 ya tiene el esquema; no se cambió nada")
                          .arg(params.Database));
                return 0;
            }
            if (!parser.isSet(replace))
                throw rtl::EDatabaseError(
                    QStringLiteral("%1 ya tiene el esquema; use --replace para reemplazarlo o "
                                   "--if-missing para dejarlo")
                        .arg(params.Database));
            // The old schema has to go before CreateSchema builds the new one, and its data goes
            // with it.
            server::DropSchema(connection);
        }
        // The tables must be in place before LoadDemo fills them; --small changes only which data
        // set is loaded.
        server::CreateSchema(connection);
        server::demo::LoadDemo(connection, parser.isSet(small) ? server::demo::SmallDemo()
                                                               : server::demo::FullDemo());
        Print(stdout,
              QStringLiteral("znm-demodb: esquema y datos de demostración creados en %1 (%2)")
                  .arg(params.Database, data::DriverIdOf(engine)));
        // The summary counts the rows in the database itself after the load. The width -9 pads
        // names on the right to nine characters so the counts line up; a longer name is not cut. A
        // count of -1 means that the table could not be read.
        for (const server::TableDef &t : server::Tables())
            Print(stdout,
                  QStringLiteral("  %1 %2").arg(t.Name, -9).arg(CountRows(connection, t.Name)));
    } catch (const rtl::Exception &e) {
        Print(stderr, QStringLiteral("znm-demodb: ") + e.Message());
        return 1;
    }
    return 0;
}
