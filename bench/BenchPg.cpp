/*
 * Finds a PostgreSQL server once per program and hands out the same answer afterwards. Find tries
 * the environment, then a settings file, and last runs a script that starts a cluster and writes
 * such a file. A static object stops that cluster at program exit.
 */
#include "bench/BenchPg.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <cstdio>

namespace benchpg {

namespace {

bool ReadEnvFile(const QString &path, data::ConnectionParams &p)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Only the first '=' separates, so ZNM_PG_HOST=/tmp/a=b gives the value /tmp/a=b.
        const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
        if (key == QLatin1String("ZNM_PG_HOST"))
            p.Server = value;
        else if (key == QLatin1String("ZNM_PG_PORT"))
            p.Port = value.toInt();
        else if (key == QLatin1String("ZNM_PG_USER"))
            p.UserName = value;
    }
    // A file without a host counts as not found, even if it names a port or user.
    return !p.Server.isEmpty();
}

bool RunScript(const QString &action, const QString &dir)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(ZNM_SOURCE_DIR "/tests/fixtures/pg/pg_cluster.sh"), action, dir});
    // Waits up to three minutes; a script that cannot start or runs longer counts as failed.
    const bool finished = script.waitForFinished(180000);
    std::fputs(script.readAll().constData(), stderr);
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// The cluster this program started, stopped when the program ends.
struct OwnCluster
{
    QString Dir;
    ~OwnCluster()
    {
        if (!Dir.isEmpty())
            RunScript(QStringLiteral("stop"), Dir);
    }
};

std::optional<data::ConnectionParams> Find(const char *program)
{
    data::ConnectionParams p;
    p.DriverID = QStringLiteral("PG");
    // An empty host counts as unset. A host given here is taken without a connection attempt.
    if (!qEnvironmentVariableIsEmpty("ZNM_PG_HOST")) {
        p.Server = qEnvironmentVariable("ZNM_PG_HOST");
        p.Port = qEnvironmentVariableIntValue("ZNM_PG_PORT");
        p.UserName = qEnvironmentVariable("ZNM_PG_USER");
        p.Password = qEnvironmentVariable("ZNM_DB_PASSWORD");
        return p;
    }
    if (ReadEnvFile(QStringLiteral(ZNM_BINARY_DIR "/pg/cluster.env"), p))
        return p;
    // Constructed only when this point is reached, so a server found above is never stopped.
    static OwnCluster cluster;
    const QString dir = QStringLiteral(ZNM_BINARY_DIR "/bench-pg-") + QString::fromLatin1(program);
    std::fprintf(stderr, "%s: starting a PostgreSQL cluster in %s\n", program, qPrintable(dir));
    // Set before the start, so that a start that fails halfway is also followed by a stop.
    cluster.Dir = dir;
    if (RunScript(QStringLiteral("start"), dir) &&
        ReadEnvFile(dir + QStringLiteral("/cluster.env"), p))
        return p;
    std::fprintf(stderr,
                 "%s: no PostgreSQL server (ZNM_PG_HOST is not set, there is no "
                 "<build>/pg/cluster.env and the cluster did not start)\n",
                 program);
    return std::nullopt;
}

} // namespace

std::optional<data::ConnectionParams> Server(const char *program)
{
    // A failure is kept too: later calls return nullopt without another attempt, and their program
    // name is not used.
    static const std::optional<data::ConnectionParams> server = Find(program);
    return server;
}

} // namespace benchpg
