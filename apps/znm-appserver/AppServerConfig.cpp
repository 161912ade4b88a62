/*
 * Turns an INI file into a checked AppServerConfig and throws at the first value it refuses, so a
 * caller gets a whole configuration or none. Two local lambdas do the reading: one fetches trimmed
 * text, and the other builds on it to apply a default and a lower bound. The listening address and
 * the database name have no default and must be given. Keys under Limits are spread over the
 * Server, Service and ShutdownGrace members.
 */
#include "apps/znm-appserver/AppServerConfig.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "server/Identity.h"

#include <QFileInfo>

namespace znmappserver {

AppServerConfig ReadConfig(const QString &file)
{
    // isFile is false for a directory as well as for a missing path, so both end here.
    if (!QFileInfo(file).isFile())
        throw rtl::Exception(QStringLiteral("no existe el archivo de configuración %1").arg(file));
    const rtl::TIniFile ini(file);
    // Because of the trim, a value made of spaces comes back empty and is then handled like a
    // missing one.
    const auto text = [&](const char *section, const char *key, const QString &def = QString()) {
        return ini.ReadString(QLatin1String(section), QLatin1String(key), def).trimmed();
    };
    // An empty value gives def without a check against min. Otherwise the whole text must read as
    // an int: MaxRequestBytes=512 fails against its minimum of 1024, and "4x" fails in toInt.
    const auto number = [&](const char *section, const char *key, int def, int min) {
        const QString value = text(section, key);
        if (value.isEmpty())
            return def;
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < min)
            throw rtl::Exception(QStringLiteral("%1: [%2] %3 debe ser un número entero desde %4, "
                                                "no \"%5\"")
                                     .arg(file, QLatin1String(section), QLatin1String(key))
                                     .arg(min)
                                     .arg(value));
        return n;
    };

    AppServerConfig c;
    c.Server.Listen = text("Server", "Listen");
    if (c.Server.Listen.isEmpty())
        throw rtl::Exception(
            QStringLiteral("%1: falta [Server] Listen (host:puerto de escucha)").arg(file));
    c.Server.CertFile = text("Server", "CertFile");
    c.Server.KeyFile = text("Server", "KeyFile");
    c.Server.ClientCAFile = text("Server", "ClientCAFile");
    // Plaintext is a number, not a word: 0 or a missing key means off, 1 or more means on, and
    // "true" is refused.
    c.Server.Plaintext = number("Server", "Plaintext", 0, 0) != 0;
    c.Server.MaxRequestBytes = number("Limits", "MaxRequestBytes", 1024 * 1024, 1024);

    c.Database.DriverID = text("Database", "Driver", QStringLiteral("PG"));
    // Tested ahead of the general driver check so that SQLite gets its own explanation.
    if (c.Database.DriverID.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        throw rtl::Exception(
            QStringLiteral(
                "%1: el servidor de aplicaciones en red atiende bases PostgreSQL (Driver=PG); una "
                "base SQLite se usa en el propio equipo, con el servidor integrado del programa")
                .arg(file));
    if (c.Database.DriverID.compare(QLatin1String("PG"), Qt::CaseInsensitive) != 0)
        throw rtl::Exception(
            QStringLiteral("%1: [Database] Driver \"%2\" no está disponible; use PG")
                .arg(file, c.Database.DriverID));
    // The comparison ignored case, so "pg" is stored in the one spelling "PG".
    c.Database.DriverID = QStringLiteral("PG");
    c.Database.Database = text("Database", "Database");
    if (c.Database.Database.isEmpty())
        throw rtl::Exception(QStringLiteral("%1: falta [Database] Database").arg(file));
    c.Database.Server = text("Database", "Server");
    c.Database.Port = number("Database", "Port", 0, 0);
    // Tests that the key is there, not what it holds.
    if (ini.ValueExists(QStringLiteral("Database"), QStringLiteral("Password")) ||
        ini.ValueExists(QStringLiteral("Database"), QStringLiteral("User")))
        throw rtl::Exception(QStringLiteral("%1: [Database] no lleva usuario ni clave: cada "
                                            "sesión entra a PostgreSQL con los suyos")
                                 .arg(file));

    c.Service.ProgId = server::kNmPrgseProgId;
    c.Service.ClassId = server::kNmPrgseClassId;
    c.Service.RowsPerChunk = number("Limits", "RowsPerChunk", 500, 1);
    c.Service.CallsInFlightPerSession = number("Limits", "CallsInFlightPerSession", 4, 1);
    c.Service.MaxSessions = number("Limits", "MaxSessions", 256, 1);
    c.Service.IdleTimeout = std::chrono::seconds(number("Limits", "IdleTimeout", 1800, 1));
    // The login and shutdown settings may be 0, unlike the limits above them, which start at 1.
    c.Service.FreeLoginFailures = number("Limits", "FreeLoginFailures", 3, 0);
    c.Service.FirstLoginDelay = std::chrono::seconds(number("Limits", "FirstLoginDelay", 1, 0));
    c.Service.MaxLoginDelay = std::chrono::seconds(number("Limits", "MaxLoginDelay", 60, 0));
    c.ShutdownGrace = std::chrono::seconds(number("Limits", "ShutdownGrace", 60, 0));
    c.LogFile = text("Log", "File");
    return c;
}

} // namespace znmappserver
