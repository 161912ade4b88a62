/*
 * Builds the components declared for the data module, prepares each new database session for its
 * driver, and reads two values from an ini file. The constructor fills the component pointers and
 * hooks the connection's after-connect event; from then on a connect leads through the handler to
 * the statement list for the driver. The settings readers use no member state, so they work
 * without a connection.
 */
#include "library/ComponentDeclarations.h"
#include "library/database/GnDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberReading.h"
#include "platform/rtl/Strings.h"

namespace {

// The ":/" prefix makes this a Qt resource path, not a path on disk.
const QString kDeclarations = QStringLiteral(":/datamodules/GnLibreDatabase.json");

} // namespace

GnDatabase::GnDatabase(QObject &owner)
{
    // Creation comes first because the lookups below find the components by name under the same
    // owner; those names must match the declarations.
    componentdecl::CreateComponents(owner, kDeclarations);
    using componentdecl::FindComponent;
    DBGnLibre = FindComponent<host::SDatabase>(owner, QStringLiteral("DBGnLibre"));
    QryTemporal = FindComponent<host::SQuery>(owner, QStringLiteral("QryTemporal"));
    QryPais = FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryPais"));
    QryDpto = FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryDpto"));
    QryMpio = FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryMpio"));
    QryLoca = FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryLoca"));

    // Reading the parameters can throw, and a constructor that throws gets no destructor call.
    // Hooking the event afterwards means no callback to a half-built object stays on the
    // connection.
    DBGnLibre->SetParams(host::SDatabase::ParamsFromEnvironment());
    DBGnLibre->SetAfterConnect([this](QObject *sender) { DBGnLibreAfterConnect(sender); });
}

GnDatabase::~GnDatabase()
{
    // The connection outlives this topic (the data module's QObject base
    // deletes it later): it must not call back into it.
    DBGnLibre->SetAfterConnect({});
}

QStringList GnDatabase::AfterConnectStatements(const QString &driverName)
{
    const QString driver = rtl::UpperCase(driverName);
    // With dmy, the server reads the text 03/04/2024 as 3 April, not 4 March.
    if (driver == QLatin1String("MSSQL"))
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (driver == QLatin1String("ORA"))
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    return {};
}

void GnDatabase::DBGnLibreAfterConnect(QObject * /*Sender*/)
{
    // The driver name is read when the event fires, not at construction.
    for (const QString &statement : AfterConnectStatements(DBGnLibre->GetDriverName()))
        DBGnLibre->ExecSQL(statement);
}

int16_t GnDatabase::VersionMSSQL()
{
    const rtl::TIniFile settings(QStringLiteral("c:\\talvex\\version\\textos.ini"));
    const QString text = settings.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"),
                                             QStringLiteral("65"));
    // A failed parse ends at 65 whatever it left in the variable; 70000 parses but returns 4464.
    int32_t version = 65;
    if (!rtl::TryStrToInt(text, version))
        version = 65;
    // The suite keeps the number as a 16-bit integer: larger values wrap.
    return static_cast<int16_t>(version);
}

QString GnDatabase::FechaServidor(rtl::TDateTime pDTFecha)
{
    const rtl::TIniFile settings(QStringLiteral("C:\\Talvex\\Version\\Textos.ini"));
    const QString pattern = settings.ReadString(QStringLiteral("FormatoFechaServidor"),
                                                QStringLiteral("Formato"), QString());
    // A missing key yields the empty default, so it fails just like a blank one.
    if (pattern.isEmpty())
        throw rtl::Exception(
            QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return rtl::FormatDateTime(pattern, pDTFecha);
}
