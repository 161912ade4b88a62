#include "apps/znm-host/HostConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using znmhost::HostConfig;
using znmhost::Mode;
using znmhost::ParseCommandLine;
using znmhost::UsageError;

namespace {

class HostConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // No settings file of the machine may leak into the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
    }

    QString WriteIni(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("host.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return path;
    }

    static HostConfig Parse(QStringList args)
    {
        args.prepend(QStringLiteral("znm-host"));
        return ParseCommandLine(args);
    }

    QTemporaryDir m_dir;
};

TEST_F(HostConfigTest, CommandLineOverSettingsFileOverDefaults)
{
    const QString ini = WriteIni(QStringLiteral("[database]\n"
                                                "driver = PG\n"
                                                "DATABASE=znm_demo\n"
                                                "Server=/run/pg:5433\n"
                                                "user=\"ana\"\n"
                                                "[Session]\n"
                                                "Company=2\n"
                                                "User=ANA\n"
                                                "SessionID=77\n"
                                                "[Host]\n"
                                                "Title=Nómina Central\n"));
    const HostConfig fromFile = Parse({QStringLiteral("--config"), ini});
    EXPECT_EQ(fromFile.Driver, QStringLiteral("PG"));
    EXPECT_EQ(fromFile.Database, QStringLiteral("znm_demo"));
    EXPECT_EQ(fromFile.Server, QStringLiteral("/run/pg:5433"));
    EXPECT_EQ(fromFile.DbUser, QStringLiteral("ana"));
    EXPECT_EQ(fromFile.Company, 2);
    EXPECT_EQ(fromFile.UserCode, QStringLiteral("ANA"));
    EXPECT_EQ(fromFile.SessionId, 77);
    EXPECT_EQ(fromFile.Title, QStringLiteral("Nómina Central"));
    EXPECT_EQ(fromFile.RunMode, Mode::Gui);

    const HostConfig overridden = Parse(
        {QStringLiteral("--config"), ini, QStringLiteral("--driver"), QStringLiteral("SQLite"),
         QStringLiteral("--database"), QStringLiteral("/tmp/x.sqlite"), QStringLiteral("--company"),
         QStringLiteral("1"), QStringLiteral("--session-id"), QStringLiteral("5")});
    EXPECT_EQ(overridden.Driver, QStringLiteral("SQLite"));
    EXPECT_EQ(overridden.Database, QStringLiteral("/tmp/x.sqlite"));
    EXPECT_EQ(overridden.Company, 1);
    EXPECT_EQ(overridden.SessionId, 5);
    EXPECT_EQ(overridden.UserCode, QStringLiteral("ANA")); // still the file's

    // Without a file: the defaults.
    const HostConfig plain = Parse({QStringLiteral("--database"), QStringLiteral("d.sqlite")});
    EXPECT_EQ(plain.Driver, QStringLiteral("SQLite"));
    EXPECT_EQ(plain.Company, 1);
    EXPECT_EQ(plain.Title, QStringLiteral("Nómina"));
    EXPECT_EQ(plain.ConfigFile, m_dir.filePath(QStringLiteral("xdg/znmprgse/host.ini")));
}

TEST_F(HostConfigTest, LoadArgumentsFollowTheSessionInOrder)
{
    HostConfig c = Parse(
        {QStringLiteral("--driver"), QStringLiteral("PG"), QStringLiteral("--database"),
         QStringLiteral("znm"), QStringLiteral("--server"), QStringLiteral("/sock:6000"),
         QStringLiteral("--db-user"), QStringLiteral("znm"), QStringLiteral("--company"),
         QStringLiteral("2"), QStringLiteral("--params"), QStringLiteral("p1 \"AND x = 1\"")});
    c.Password = QStringLiteral("s3creta");
    const znmhost::LoadArguments a = c.LoadArgs(QStringLiteral("0.1;22/12/2025"));
    EXPECT_EQ(a.Protocol, QStringLiteral("PG"));
    EXPECT_EQ(a.Alias, QStringLiteral("znm"));
    EXPECT_EQ(a.Server, QStringLiteral("/sock:6000"));
    EXPECT_EQ(a.User, QStringLiteral("znm"));
    EXPECT_EQ(a.Password, QStringLiteral("s3creta"));
    EXPECT_EQ(a.Company, QStringLiteral("2"));
    EXPECT_EQ(a.StartupParameters, QStringLiteral("p1 \"AND x = 1\""));
    EXPECT_EQ(a.VersionAndDate, QStringLiteral("0.1;22/12/2025"));
}

TEST_F(HostConfigTest, ModeFollowsTheBatchOptions)
{
    const QString db = QStringLiteral("--database=d.sqlite");
    const HostConfig batch = Parse({db, QStringLiteral("--year"), QStringLiteral("2026"),
                                    QStringLiteral("--to"), QStringLiteral("2")});
    EXPECT_EQ(batch.RunMode, Mode::Batch);
    EXPECT_EQ(batch.Year.value_or(QString()), QStringLiteral("2026"));
    EXPECT_FALSE(batch.From.has_value()); // the form keeps what it shows
    EXPECT_EQ(batch.To.value_or(QString()), QStringLiteral("2"));

    EXPECT_EQ(Parse({db, QStringLiteral("--batch")}).RunMode, Mode::Batch);
    EXPECT_EQ(Parse({db, QStringLiteral("--gui"), QStringLiteral("--year=2026")}).RunMode,
              Mode::Gui);
    EXPECT_EQ(Parse({QStringLiteral("--server-info")}).RunMode, Mode::ServerInfo);
    EXPECT_EQ(Parse({QStringLiteral("--help")}).RunMode, Mode::Help);
}

TEST_F(HostConfigTest, RefusedCommandLines)
{
    const QString db = QStringLiteral("--database=d.sqlite");
    const QString passwordIni = WriteIni(QStringLiteral("[Database]\nPassword=x\n"));
    const struct
    {
        const char *name;
        QStringList args;
    } rows[] = {
        {"password option", {db, QStringLiteral("--password=x")}},
        {"password in the file", {db, QStringLiteral("--config"), passwordIni}},
        {"missing config file", {db, QStringLiteral("--config=/nonexistent/host.ini")}},
        {"no database", {QStringLiteral("--year=2026")}},
        {"unknown driver", {db, QStringLiteral("--driver=MSSQL")}},
        {"company not a number", {db, QStringLiteral("--company=uno")}},
        {"session not a number", {db, QStringLiteral("--session-id=7x")}},
        {"gui and batch", {db, QStringLiteral("--gui"), QStringLiteral("--batch")}},
        {"report outside batch", {db, QStringLiteral("--report=r.pdf")}},
        {"unknown option", {db, QStringLiteral("--colour")}},
        {"stray argument", {db, QStringLiteral("2026")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(Parse(row.args), UsageError);
    }
}

} // namespace
