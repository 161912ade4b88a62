/*
 * Checks how the host turns its command line, settings file and environment into one
 * configuration, and how it refuses what it cannot use. The fixture gives each test a temporary
 * folder, which also takes the place of the user's configuration folder; tests write files there,
 * call Parse() and look at the HostConfig or the UsageError that results. Giving up root and
 * starting with a chosen environment would spoil the test process, so those checks run in a forked
 * child. The two password tests are a pair: one starts this same program again to run the other.
 */
#include "apps/znm-host/HostConfig.h"
#include "apps/znm-host/Password.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using znmhost::HostConfig;
using znmhost::Mode;
using znmhost::ParseCommandLine;
using znmhost::UsageError;

namespace {

class HostConfigTest : public testing::Test
{
protected:
    // The folder "xdg" is not created here, so there is no default settings file until a test
    // makes one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // No settings file of the machine may leak into the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
    }

    // Each call writes the same host.ini from scratch, so a path returned earlier then leads to
    // the newer text.
    QString WriteIni(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("host.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return path;
    }

    // Puts the program name first, where a command line has it, so that tests list just the
    // options.
    static HostConfig Parse(QStringList args)
    {
        args.prepend(QStringLiteral("znm-host"));
        return ParseCommandLine(args);
    }

    QTemporaryDir m_dir;
};

TEST_F(HostConfigTest, CommandLineOverSettingsFileOverDefaults)
{
    // The spelling varies on purpose: section and key names in other cases, spaces around the
    // equals sign, a value in quotes. "User" appears in two sections and must fill two fields, the
    // database login from [database] and the user code from [Session].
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

    // An option replaces its own setting and nothing else, so one file can serve runs that differ
    // in a single value.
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
    // The path of the default file is filled in although no such file exists; its absence is no
    // error, unlike that of a file named with --config.
    EXPECT_EQ(plain.ConfigFile, m_dir.filePath(QStringLiteral("xdg/znmprgse/host.ini")));
}

TEST_F(HostConfigTest, LoadArgumentsFollowTheSessionInOrder)
{
    HostConfig c = Parse(
        {QStringLiteral("--driver"), QStringLiteral("PG"), QStringLiteral("--database"),
         QStringLiteral("znm"), QStringLiteral("--server"), QStringLiteral("/sock:6000"),
         QStringLiteral("--db-user"), QStringLiteral("znm"), QStringLiteral("--company"),
         QStringLiteral("2"), QStringLiteral("--params"), QStringLiteral("p1 \"AND x = 1\"")});
    // Set by hand because the command line has no way to give it: --password is refused.
    c.Password = QStringLiteral("s3creta");
    const znmhost::LoadArguments a = c.LoadArgs(QStringLiteral("0.1;22/12/2025"));
    EXPECT_EQ(a.Protocol, QStringLiteral("PG"));
    EXPECT_EQ(a.Alias, QStringLiteral("znm"));
    EXPECT_EQ(a.Server, QStringLiteral("/sock:6000"));
    EXPECT_EQ(a.User, QStringLiteral("znm"));
    EXPECT_EQ(a.Password, QStringLiteral("s3creta"));
    // The company is a number in HostConfig and text in the load arguments.
    EXPECT_EQ(a.Company, QStringLiteral("2"));
    // The inner quotes and spaces arrive untouched; the host does not split this value.
    EXPECT_EQ(a.StartupParameters, QStringLiteral("p1 \"AND x = 1\""));
    EXPECT_EQ(a.VersionAndDate, QStringLiteral("0.1;22/12/2025"));
}

TEST_F(HostConfigTest, ModeFollowsTheBatchOptions)
{
    const QString db = QStringLiteral("--database=d.sqlite");
    // Batch options select batch mode without --batch. From was not given and stays without a
    // value, which is different from an empty text.
    const HostConfig batch = Parse({db, QStringLiteral("--year"), QStringLiteral("2026"),
                                    QStringLiteral("--to"), QStringLiteral("2")});
    EXPECT_EQ(batch.RunMode, Mode::Batch);
    EXPECT_EQ(batch.Year.value_or(QString()), QStringLiteral("2026"));
    EXPECT_FALSE(batch.From.has_value()); // the form keeps what it shows
    EXPECT_EQ(batch.To.value_or(QString()), QStringLiteral("2"));

    EXPECT_EQ(Parse({db, QStringLiteral("--batch")}).RunMode, Mode::Batch);
    // An explicit --gui wins over the mode that --year would select, and the window opens with the
    // year given.
    EXPECT_EQ(Parse({db, QStringLiteral("--gui"), QStringLiteral("--year=2026")}).RunMode,
              Mode::Gui);
    // These two modes work without a database, which a normal run must name.
    EXPECT_EQ(Parse({QStringLiteral("--server-info")}).RunMode, Mode::ServerInfo);
    EXPECT_EQ(Parse({QStringLiteral("--help")}).RunMode, Mode::Help);
}

// [AppServer] names the remote server; without it the server is the
// in-process one.
TEST_F(HostConfigTest, AppServerSectionNamesTheRemoteServer)
{
    // The address list has spaces around its items and a comma at the end. Splitting must trim the
    // items and drop the empty last one, leaving exactly two.
    const QString ini = WriteIni(QStringLiteral("[Database]\nDriver=PG\nDatabase=nomina\n"
                                                "[AppServer]\nAddress= a:7001 , b:7002,\n"
                                                "CAFile=/etc/znm/ca.pem\nCallTimeout=30\n"));
    const HostConfig remote = Parse({QStringLiteral("--config"), ini});
    EXPECT_EQ(remote.AppServer.Addresses,
              QStringList({QStringLiteral("a:7001"), QStringLiteral("b:7002")}));
    EXPECT_EQ(remote.AppServer.CAFile, QStringLiteral("/etc/znm/ca.pem"));
    EXPECT_EQ(remote.AppServer.CallTimeout, std::chrono::seconds(30));
    // The file does not set this one, so it shows the default of five seconds beside a timeout
    // that was read.
    EXPECT_EQ(remote.AppServer.ConnectTimeout, std::chrono::seconds(5));

    const QString local = WriteIni(QStringLiteral("[Database]\nDriver=PG\nDatabase=nomina\n"));
    EXPECT_TRUE(Parse({QStringLiteral("--config"), local}).AppServer.Addresses.isEmpty());
}

TEST_F(HostConfigTest, RefusedCommandLines)
{
    // Rows carry a valid database so that its absence is not what gets them refused; the row "no
    // database" leaves it out for that very reason.
    const QString db = QStringLiteral("--database=d.sqlite");
    const QString passwordIni = WriteIni(QStringLiteral("[Database]\nPassword=x\n"));
    const QString badTimeout = WriteIni(
        QStringLiteral("[Database]\nDriver=PG\n[AppServer]\nAddress=a:7001\nCallTimeout=diez\n"));
    const QString remoteBesideSqlite =
        WriteIni(QStringLiteral("[Database]\nDriver=SQLite\n[AppServer]\nAddress=a:7001\n"));
    // Some values are close to valid ones. 65537 cut to 16 bits would be 1, a usable company, and
    // "7x" begins with a digit, so a lenient reader would take it as 7.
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
        {"company beyond a small integer", {db, QStringLiteral("--company=65537")}},
        {"empty report name", {db, QStringLiteral("--batch"), QStringLiteral("--report=")}},
        {"remote timeout not a number", {db, QStringLiteral("--config"), badTimeout}},
        {"remote server beside a file of its own",
         {db, QStringLiteral("--config"), remoteBesideSqlite}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Another exception type fails the row too: callers tell wrong use from other errors by
        // UsageError.
        EXPECT_THROW(Parse(row.args), UsageError);
    }
}

// Every refusal and the help are in Spanish, in the host's own words.
TEST_F(HostConfigTest, HelpAndRefusalsInSpanish)
{
    const QString help = znmhost::UsageText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Uso: znm-host "))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("\nOpciones:\n")));
    EXPECT_TRUE(help.contains(QStringLiteral("  -h, --help ")));
    EXPECT_TRUE(help.contains(QStringLiteral("--database <nombre>")));
    EXPECT_FALSE(help.contains(QStringLiteral("Usage"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("Options"))) << help.toStdString();

    const QString db = QStringLiteral("--database=d.sqlite");
    // These messages are compared whole, so a change of wording in the parser has to be made here
    // as well.
    const struct
    {
        QStringList args;
        const char *message;
    } rows[] = {
        {{db, QStringLiteral("--colour")}, "Opción desconocida: --colour"},
        {{db, QStringLiteral("-x")}, "Opción desconocida: -x"},
        {{db, QStringLiteral("--year")}, "Falta el valor de --year"},
        {{db, QStringLiteral("--gui=1")}, "--gui no lleva valor"},
        {{db, QStringLiteral("2026")}, "Argumento no esperado: 2026"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        try {
            Parse(row.args);
            // Reached when Parse() returns, which would mean that the bad line was accepted.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(row.message));
        }
    }
    // Values that look like options are values; the last one given wins.
    const HostConfig c =
        Parse({QStringLiteral("--title"), QStringLiteral("-x-"), QStringLiteral("--database"),
               QStringLiteral("a"), QStringLiteral("--database=b")});
    // The argument after an option that takes a value is used as it stands, even with a leading
    // dash.
    EXPECT_EQ(c.Title, QStringLiteral("-x-"));
    EXPECT_EQ(c.Database, QStringLiteral("b"));
}

// A settings file that exists and cannot be read stops the host, named or
// the default one, with its reason: never a run with the defaults.
TEST_F(HostConfigTest, UnreadableSettingsFilesAreRefused)
{
    const QString folder = m_dir.filePath(QStringLiteral("carpeta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString binary = m_dir.filePath(QStringLiteral("binario.ini"));
    {
        QFile f(binary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the data holds a zero byte, where the constructor would
        // otherwise stop. The 20 bytes before it are valid settings, so the refusal has to come
        // from what follows.
        f.write(QByteArray("[Session]\nCompany=2\n\0\x01\x02", 22));
    }
    const QString large = m_dir.filePath(QStringLiteral("grande.ini"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Session]\nCompany=2\n");
        // 1 << 20 is 1048576, the limit itself; with the 20 bytes already written the file is
        // 1048596 bytes long. The filler is one long comment line, so nothing but the size is
        // wrong.
        f.write(QByteArray(1 << 20, ';'));
    }
    const QString prose = WriteIni(QStringLiteral("Esto es una nota, no una configuración.\n"));
    // /dev/zero never ends, so a reader that went on to the end of the file would hang here
    // instead of refusing it.
    const struct
    {
        const char *name;
        QString path;
        const char *reason;
    } rows[] = {
        {"a folder", folder, "es una carpeta"},
        {"not text", binary, "no es un archivo de texto"},
        {"a device without end", QStringLiteral("/dev/zero"), "no es un archivo de texto"},
        {"over 1 MiB", large, "ocupa más de 1048576 bytes"},
        {"not INI", prose, "la línea 1 no es"},
    };
    const QString defaultFile = m_dir.filePath(QStringLiteral("xdg/znmprgse/host.ini"));
    // The link below needs its parent folder, which SetUp() leaves out.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(defaultFile).path()));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            Parse({QStringLiteral("--database=d.sqlite"), QStringLiteral("--config"), row.path});
            ADD_FAILURE() << "named file accepted";
        } catch (const UsageError &e) {
            // The message has to give both the path and the reason, since the user may not know
            // which file was read.
            EXPECT_TRUE(e.Message().contains(row.path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.reason)))
                << e.Message().toStdString();
        }
        // The same file in the default place.
        QFile::remove(defaultFile);
        QDir(defaultFile).removeRecursively();
        ASSERT_TRUE(QFile::link(row.path, defaultFile));
        // No --config here: the file is found through XDG_CONFIG_HOME, and being the default one
        // does not excuse it.
        EXPECT_THROW(Parse({QStringLiteral("--database=d.sqlite")}), UsageError);
        QFile::remove(defaultFile);
    }
    // Comments, blanks and sections alone are a settings file.
    const QString fine = WriteIni(QStringLiteral("; nota\n\n# otra\r\n[Session]\r\nCompany=2\r\n"));
    // Company 2 is not the default, which is 1, so the value proves that the file was read with
    // its mixed line endings.
    EXPECT_EQ(
        Parse({QStringLiteral("--database=d.sqlite"), QStringLiteral("--config"), fine}).Company,
        2);
}

// Without read permission (checked in a child that gives up root, since
// root reads every file).
TEST_F(HostConfigTest, SettingsFileWithoutPermissionIsRefused)
{
    const QString ini = WriteIni(QStringLiteral("[Session]\nCompany=2\n"));
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::WriteOwner));
    // The child may run as another user, who needs the execute right on the folder to get to the
    // file. Without it the folder would cause the refusal and not the file.
    ASSERT_TRUE(
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeOther));
    // A process that gives up root cannot take it back, so the child does it and the parent keeps
    // its rights for the remaining tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid() the process may no longer change it. A user
        // who is not root needs no change: the file denies reading to its owner too.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // The child reports by exit status: 10 when it could not give up root, 11 when the file
        // was accepted, 12 when the reason was a different one. It leaves with _exit() so that no
        // destructor runs and removes the folder the parent still uses.
        try {
            Parse({QStringLiteral("--database=d.sqlite"), QStringLiteral("--config"), ini});
            _exit(11);
        } catch (const UsageError &e) {
            _exit(e.Message().contains(QStringLiteral("no hay permiso para leerlo")) ? 0 : 12);
        }
        _exit(13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HostConfigTest, ReportFileThatIsTheDatabaseIsRefused)
{
    const QString db = m_dir.filePath(QStringLiteral("d.sqlite"));
    {
        // An empty file is enough, but it must exist for the link to lead somewhere.
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString link = m_dir.filePath(QStringLiteral("enlace.pdf"));
    ASSERT_TRUE(QFile::link(db, link));
    // The same file under three names: its own path, a symbolic link and a path with "/./" in it.
    // Comparing the texts would catch just the first, and the report would then overwrite the
    // database.
    for (const QString &report : {db, link, m_dir.path() + QStringLiteral("/./d.sqlite")}) {
        SCOPED_TRACE(report.toStdString());
        EXPECT_THROW(Parse({QStringLiteral("--database"), db, QStringLiteral("--batch"),
                            QStringLiteral("--report"), report}),
                     UsageError);
    }
    // Another file in the same folder is accepted, so the check is about the file and not where it
    // lies.
    EXPECT_NO_THROW(Parse({QStringLiteral("--database"), db, QStringLiteral("--batch"),
                           QStringLiteral("--report"), m_dir.filePath(QStringLiteral("r.pdf"))}));
}

// The child half of the test below: run only in the process it starts,
// with the password in the environment it was started with.
TEST(PasswordChild, LeavesNoTraceInTheEnvironment)
{
    const QByteArray secret = qgetenv("ZNM_TEST_PASSWORD_CHILD");
    // In a normal run of all tests the variable is missing and there is nothing to check.
    if (secret.isEmpty())
        GTEST_SKIP() << "run by PasswordEnvironment";
    ASSERT_EQ(qgetenv("ZNM_DB_PASSWORD"), secret);
    EXPECT_EQ(znmhost::ReadPassword(QStringLiteral("PG"), QString()), QString::fromUtf8(secret));
    // Null means that the variable is gone; one set to an empty text would give a pointer.
    EXPECT_EQ(std::getenv("ZNM_DB_PASSWORD"), nullptr);
    // This file shows the memory in which the process received its environment. Removing a
    // variable with unsetenv() takes it off the list but leaves those bytes, so they must be
    // overwritten as well.
    QFile environ(QStringLiteral("/proc/self/environ"));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QByteArray block = environ.readAll();
    // The test's own copy of the secret is under another name.
    EXPECT_EQ(block.count(secret), 1);
    EXPECT_FALSE(block.contains("ZNM_DB_PASSWORD"));
    // A process started now does not inherit it.
    EXPECT_EQ(std::system("test -z \"${ZNM_DB_PASSWORD+set}\""), 0);
}

TEST(PasswordEnvironment, IsRemovedOnceRead)
{
    // A program started with the variable, as a shell starts znm-host: the
    // test program itself, running the child half alone.
    char self[4096] = {};
    // readlink() does not end the text with a zero. Leaving the last byte of the zeroed array
    // unused makes sure there is one.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    QTemporaryDir dir;
    const QByteArray output = QFile::encodeName(dir.filePath(QStringLiteral("child.txt")));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The output goes to a file so that the parent can read the child's test report
        // afterwards.
        FILE *out = std::freopen(output.constData(), "w", stdout);
        if (!out)
            _exit(20);
        char filter[] = "--gtest_filter=PasswordChild.*";
        char *argv[] = {self, filter, nullptr};
        char password[] = "ZNM_DB_PASSWORD=s3creta-del-hijo";
        char copy[] = "ZNM_TEST_PASSWORD_CHILD=s3creta-del-hijo";
        char path[] = "PATH=/usr/bin:/bin";
        // This is the child's whole environment. The secret is in it exactly twice, which is why
        // the child may find it once after the password has been read.
        char *envp[] = {password, copy, path, nullptr};
        execve(self, argv, envp);
        // execve() returns only when it fails; 21 tells that apart from the 20 of a failed
        // redirection.
        _exit(21);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    QFile result(QString::fromLocal8Bit(output));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray text = result.readAll();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.toStdString();
    // A skipped test also exits with 0, so the status is not enough. This line shows that the
    // child test ran and passed.
    EXPECT_TRUE(text.contains("[  PASSED  ] 1 test.")) << text.toStdString();
}

} // namespace
