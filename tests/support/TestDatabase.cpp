/*
 * Creates a database for each TestDatabase object and removes it in the destructor. SQLite gets a
 * new file, which Fill loads through the object's own connection. PostgreSQL gets a copy of a
 * template that PgTemplate builds on first need, so the schema and demo rows are loaded once and
 * then copied by the server. Administrative statements go through PgAdmin, with the address from
 * FixturePgServer, read again for the removal. Creation errors leave as std::runtime_error, while
 * a failed drop is recorded as a test failure.
 */
#include "tests/support/TestDatabase.h"

#include "server/DemoData.h"
#include "server/Schema.h"

#include <QMap>
#include <QRegularExpression>
#include <QtEndian>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace znmtest {

namespace {

// Goes up with each name, so two databases made by one test differ; the process id in the name
// separates programs running side by side.
std::atomic<int> g_counter{0};

[[noreturn]] void Fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString TestTmp()
{
    QString dir = qEnvironmentVariable("ZNM_TEST_TMP");
    if (dir.isEmpty())
        dir = QStringLiteral(ZNM_BINARY_DIR "/test-tmp");
    QDir().mkpath(dir);
    return dir;
}

// A readable and unique name part: the running test and a counter.
QString UniqueStem()
{
    QString test = QStringLiteral("test");
    if (const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info())
        test = QString::fromStdString(std::string(info->test_suite_name()) + "_" + info->name());
    // Parameterised names contain slashes, as in Engines/TestDatabaseTest, which would act as
    // directories in the SQLite file path.
    test.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return QStringLiteral("%1_%2_%3").arg(test.left(40)).arg(getpid()).arg(++g_counter);
}

void Fill(const data::SqlConnection &connection, Content content)
{
    if (content == Content::Empty)
        return;
    server::CreateSchema(connection);
    if (content == Content::Demo)
        server::demo::LoadDemo(connection, server::demo::SmallDemo());
}

data::ConnectionParams PgParams(const PgServer &server, const QString &database)
{
    data::ConnectionParams p;
    p.DriverID = QStringLiteral("PG");
    p.Server = server.Host;
    p.Port = server.Port;
    p.UserName = server.User;
    p.Database = database;
    return p;
}

// Runs statements on the server's maintenance database.
class PgAdmin
{
public:
    // PostgreSQL does not drop or rename the database a session is connected to, hence a separate
    // connection to postgres.
    explicit PgAdmin(const PgServer &server)
        : m_connection(PgParams(server, QStringLiteral("postgres")))
    {
    }

    void Exec(const QString &sql)
    {
        data::ExecChecked(m_connection.Database(), sql, QStringLiteral("Base de datos de prueba"));
    }

    bool DatabaseExists(const QString &name)
    {
        QSqlQuery q = data::PrepareChecked(
            m_connection.Database(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
            QStringLiteral("Base de datos de prueba"));
        q.addBindValue(name);
        data::ExecChecked(q, QStringLiteral("Base de datos de prueba"));
        return q.next();
    }

private:
    data::SqlConnection m_connection;
};

// The template a test database is copied from. Its name changes with the
// schema and with every new build of the test program, so a long-lived
// server never hands out a template of older code; programs running at the
// same time build it once, under an advisory lock.
QString PgTemplate(const PgServer &server, Content content)
{
    // The content is part of the hash, so Schema and Demo get a template each; the path and
    // modification time of the running executable (/proc/self/exe) give a rebuilt program a new
    // name.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(server::SchemaText(data::Engine::PG).toUtf8());
    hash.addData(QByteArray::number(int(content)));
    hash.addData(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toUtf8());
    hash.addData(QByteArray::number(
        QFileInfo(QStringLiteral("/proc/self/exe")).lastModified().toMSecsSinceEpoch()));
    const QByteArray digest = hash.result();
    const QString name = QStringLiteral("znm_tpl_") + QString::fromLatin1(digest.toHex().left(16));
    // The key comes from the same first 8 digest bytes as the 16 hex digits of the name, so one
    // name means one lock. The shift clears the top bit: a digest starting with ff gives a key
    // starting with 7f, which fits a signed 64-bit integer.
    const qint64 lockKey = qint64(qFromBigEndian<quint64>(digest.constData()) >> 1);

    PgAdmin admin(server);
    // Advisory locks count within one database, so programs meet on this one because they all take
    // it on postgres. The call blocks until a build in progress has unlocked.
    admin.Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(lockKey));
    try {
        if (!admin.DatabaseExists(name)) {
            // Built under another name and renamed last, so a database with the final name is
            // complete; what an interrupted build left behind is dropped first.
            const QString building = name + QStringLiteral("_new");
            admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                           .arg(building));
            {
                // The block closes this connection before the rename, which PostgreSQL refuses
                // while another session is connected.
                data::SqlConnection connection(PgParams(server, building));
                Fill(connection, content);
            }
            admin.Exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
    } catch (...) {
        admin.Exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lockKey));
        throw;
    }
    admin.Exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lockKey));
    return name;
}

QMap<QString, QString> ReadEnvFile(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first equals sign, so A=b=c gives the value b=c; lines without one, or
        // with nothing before it, are skipped.
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)).trimmed(),
                          QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

} // namespace

PgServer FixturePgServer()
{
    QMap<QString, QString> values;
    QString source;
    if (!qEnvironmentVariable("ZNM_PG_HOST").isEmpty()) {
        for (const char *key : {"ZNM_PG_HOST", "ZNM_PG_PORT", "ZNM_PG_USER"})
            values.insert(QString::fromLatin1(key), qEnvironmentVariable(key));
        source = QStringLiteral("the environment");
    } else {
        source = QStringLiteral(ZNM_BINARY_DIR "/pg/cluster.env");
        values = ReadEnvFile(source);
        if (values.isEmpty())
            Fail(QStringLiteral(
                     "No PostgreSQL server for this test: %1 is missing. The CTest fixture "
                     "pg_cluster_start writes it (run the test through ctest, or start it with "
                     "'ctest -R pg_cluster_start'), or set ZNM_PG_HOST, ZNM_PG_PORT and "
                     "ZNM_PG_USER.")
                     .arg(source));
    }
    PgServer server;
    server.Host = values.value(QStringLiteral("ZNM_PG_HOST"));
    bool ok = false;
    // 5432 applies when the file has no port line. From the environment the key is present even if
    // the variable is unset, and its empty text makes ok false.
    server.Port = values.value(QStringLiteral("ZNM_PG_PORT"), QStringLiteral("5432")).toInt(&ok);
    server.User = values.value(QStringLiteral("ZNM_PG_USER"));
    if (server.Host.isEmpty() || !ok)
        Fail(QStringLiteral("The PostgreSQL server named by %1 is incomplete (host '%2', port "
                            "'%3')")
                 .arg(source, server.Host, values.value(QStringLiteral("ZNM_PG_PORT"))));
    return server;
}

TestDatabase::TestDatabase(data::Engine engine, Content content) : m_engine(engine)
{
    try {
        if (engine == data::Engine::SQLite) {
            m_params.DriverID = QStringLiteral("SQLite");
            m_params.Database = QDir(TestTmp()).filePath(UniqueStem() + QStringLiteral(".db"));
            QFile::remove(m_params.Database);
            Fill(Connection(), content);
        } else {
            const PgServer server = FixturePgServer();
            // The right end of the stem is kept because it holds the process id and counter. The
            // whole name has at most 5 + 40 + 1 + 8 = 54 characters, below the 63 bytes at which
            // PostgreSQL cuts names; lower case matches how it folds unquoted ones.
            const QString name = QStringLiteral("znmt_") + UniqueStem().toLower().right(40) +
                                 QStringLiteral("_") +
                                 QUuid::createUuid().toString(QUuid::Id128).left(8);
            m_params = PgParams(server, name);
            PgAdmin admin(server);
            if (content == Content::Empty)
                admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                               .arg(name));
            else
                admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                               .arg(name, PgTemplate(server, content)));
        }
    } catch (const rtl::Exception &e) {
        Fail(QStringLiteral("Cannot create the %1 test database: %2")
                 .arg(data::DriverIdOf(engine), e.Message()));
    }
}

TestDatabase::~TestDatabase()
{
    m_connection.reset();
    if (m_params.Database.isEmpty())
        return;
    if (m_engine == data::Engine::SQLite) {
        // SQLite can leave a write-ahead log, its shared memory file or a journal beside the
        // database; removing one that is absent just returns false.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_params.Database + QString::fromLatin1(suffix));
        return;
    }
    try {
        PgAdmin admin(FixturePgServer());
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        admin.Exec(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_params.Database));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "Cannot drop the test database " << m_params.Database.toStdString() << ": "
                      << e.what();
    }
}

data::SqlConnection &TestDatabase::Connection()
{
    // CreateIfMissing lets the first call make the SQLite file; the default mode refuses a missing
    // one.
    if (!m_connection)
        m_connection =
            std::make_unique<data::SqlConnection>(m_params, data::OpenMode::CreateIfMissing);
    return *m_connection;
}

std::vector<data::Engine> AllEngines()
{
    return {data::Engine::SQLite, data::Engine::PG};
}

std::string EngineName(const testing::TestParamInfo<data::Engine> &info)
{
    return data::DriverIdOf(info.param).toStdString();
}

} // namespace znmtest
