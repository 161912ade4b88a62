// znm-appserver refuses to start with a message that says what to fix.
#include "AppServerProcess.h"

#include <QDir>
#include <gtest/gtest.h>

using znmtest::AppServerIni;
using znmtest::AppServerProcess;
using znmtest::CertFile;

// Every case begins with the same settings, whose database does not answer, and changes one thing.
// Seeing the message of that one fault therefore also shows that it is reported ahead of the
// silent database. The last case changes nothing and gets the database's own message.
TEST(AppServerStart, EachFaultOfItsSettingsIsNamedAtStart)
{
    struct Case
    {
        const char *Name;
        std::function<void(AppServerIni &)> Change;
        int Status;
        const char *Says;
    };
    // Write() puts Extra after the [Limits] section. A bare RowsPerChunk line thus belongs to
    // [Limits], while the user case has to open [Database] again.
    const QList<Case> cases{
        {"an SQLite database", [](AppServerIni &i) { i.Driver = QStringLiteral("SQLite"); }, 2,
         "atiende bases PostgreSQL"},
        {"a user in the database section",
         [](AppServerIni &i) { i.Extra = QStringLiteral("[Database]\nUser=znm"); }, 2,
         "no lleva usuario ni clave"},
        {"a number that does not read",
         [](AppServerIni &i) { i.Extra = QStringLiteral("RowsPerChunk=muchas"); }, 2,
         "RowsPerChunk"},
        {"a missing certificate", [](AppServerIni &i) { i.Cert = CertFile("no-such.crt"); }, 1,
         "No existe el certificado"},
        {"a key that is no key", [](AppServerIni &i) { i.Key = CertFile("ca.srl"); }, 1,
         "formato PEM"},
        {"plaintext beyond loopback",
         [](AppServerIni &i) {
             i.Listen = QStringLiteral("0.0.0.0:0");
             i.Plaintext = QStringLiteral("1");
         },
         1, "máquina local"},
        {"a database that does not answer", [](AppServerIni &) {}, 1, "no responde"},
    };
    const QString dir = QStringLiteral(ZNM_BINARY_DIR "/test-tmp");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        AppServerIni ini;
        ini.Database.Database = QStringLiteral("znm");
        // libpq takes a host that begins with a slash as the folder of a Unix socket. This one is
        // not there, so the connection fails without any network.
        ini.Database.Server = dir + QStringLiteral("/no-socket-here");
        ini.Database.Port = 1;
        c.Change(ini);
        const QString file = dir + QStringLiteral("/appserver-start-%1.ini").arg(getpid());
        ini.Write(file);
        AppServerProcess server(file);
        // Waiting for the end first means that Log() finds the complete output.
        EXPECT_EQ(server.WaitExit(), c.Status);
        const QString log = server.Log();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.Says))) << log.toStdString();
        QFile::remove(file);
    }
    AppServerProcess missing(dir + QStringLiteral("/no-such-settings.ini"));
    EXPECT_EQ(missing.WaitExit(), 2);
    EXPECT_TRUE(missing.Log().contains(QStringLiteral("no existe el archivo de configuración")));
}
