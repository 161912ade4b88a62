// Process records beside the plain code that does the same work:
//
// - BM_ArchivoenUso: the in-use probe of a file nobody holds, against the
//   system calls that answer it (open, fstat, write lease, close).
// - BM_GenerarRMT_<engine>_<n>proc: n processes take 800 numbers in all
//   from GenerarRMT for one company and table, started together, against
//   the same processes running one prepared
//   "UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI + 1 ... RETURNING RMT_MAXI" in
//   a loop. Wall time from the start signal to the last number (manual
//   time), since most of the work is in the database.
//
// PostgreSQL runs on the server bench/BenchPg.h finds (or starts); when
// none is to be had it is skipped with a message.
//
// The program runs its own workers: "bench_records --worker ..." (below).

#include "bench/Alternating.h"
#include "bench/BenchPg.h"
#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/data/SqlConnection.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kNumbers = 800; // per iteration, shared among the processes
const QString kOperation = QStringLiteral("bench");

// --- the in-use probe ---------------------------------------------------------

QString g_probeFile;

void BM_ArchivoenUso(benchmark::State &state)
{
    for (auto _ : state)
        if (GnOutputFiles::ArchivoenUso(g_probeFile))
            state.SkipWithError("the free file reads as in use");
}

void BM_ArchivoenUso_Baseline(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(g_probeFile);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        struct stat st;
        bool free = fd >= 0 && ::fstat(fd, &st) == 0 && ::fcntl(fd, F_SETSIG, SIGURG) == 0 &&
                    ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
        if (free)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        if (fd >= 0)
            ::close(fd);
        benchmark::DoNotOptimize(free);
    }
}

// --- databases ----------------------------------------------------------------

// A database with the suite's schema and the counter row of company 1 for
// GN_DLOGF; removed at the end of the program.
class BenchDatabase
{
public:
    BenchDatabase(data::Engine engine, const data::ConnectionParams *pg)
        : m_engine(engine), m_pg(pg ? *pg : data::ConnectionParams())
    {
        const QString name = QStringLiteral("znm_bench_records_%1").arg(::getpid());
        if (engine == data::Engine::SQLite) {
            m_params.DriverID = QStringLiteral("SQLite");
            m_params.Database = QDir::temp().filePath(name + QStringLiteral(".db"));
            RemoveFiles();
        } else {
            m_params = PgDatabase(name);
            data::SqlConnection server(PgDatabase(QStringLiteral("postgres")));
            data::ExecChecked(server.Database(), QStringLiteral("DROP DATABASE IF EXISTS ") + name,
                              kOperation);
            data::ExecChecked(server.Database(), QStringLiteral("CREATE DATABASE ") + name,
                              kOperation);
        }
        m_connection =
            std::make_unique<data::SqlConnection>(m_params, data::OpenMode::CreateIfMissing);
        server::CreateSchema(*m_connection);
        data::ExecChecked(m_connection->Database(),
                          QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', 0)"),
                          kOperation);
    }
    ~BenchDatabase()
    {
        m_connection.reset();
        if (m_engine == data::Engine::SQLite) {
            RemoveFiles();
            return;
        }
        data::SqlConnection server(PgDatabase(QStringLiteral("postgres")));
        data::ExecChecked(server.Database(), QStringLiteral("DROP DATABASE ") + m_params.Database,
                          kOperation);
    }
    const data::ConnectionParams &Params() const { return m_params; }
    int Counter()
    {
        QSqlQuery q(m_connection->Database());
        q.exec(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1"));
        return q.next() ? q.value(0).toInt() : -1;
    }

private:
    data::ConnectionParams PgDatabase(const QString &database) const
    {
        data::ConnectionParams p = m_pg;
        p.Database = database;
        return p;
    }
    void RemoveFiles()
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_params.Database + QLatin1String(suffix));
    }

    data::Engine m_engine;
    data::ConnectionParams m_pg; // the server, without a database
    data::ConnectionParams m_params;
    std::unique_ptr<data::SqlConnection> m_connection;
};

std::unique_ptr<BenchDatabase> g_databases[2];

// --- workers --------------------------------------------------------------------

// A worker process: started with its mode, connection and count, it
// connects, takes one number, writes "r", waits for a byte on its input,
// takes its numbers and writes "d" (or "e" and the reason on stderr).
int RunWorker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments(); // bench --worker MODE DRIVER DB SERVER PORT USER N
    data::ConnectionParams params;
    params.DriverID = a[3];
    params.Database = a[4];
    params.Server = a[5];
    params.Port = a[6].toInt();
    params.UserName = a[7];
    const int count = a[8].toInt();
    try {
        std::function<void()> take;
        std::unique_ptr<TDtmGnLibre> library;
        std::unique_ptr<data::SqlConnection> plain;
        QSqlQuery update;
        const rtl::Variant request(QList<rtl::Variant>{rtl::Variant(int16_t(1)),
                                                       rtl::Variant(QStringLiteral("GN_DLOGF")),
                                                       rtl::Variant(QStringLiteral("RMT_FLAG"))});
        if (a[2] == QLatin1String("rmt")) {
            library = std::make_unique<TDtmGnLibre>();
            library->DBGnLibre->SetParams(params);
            take = [&] { benchmark::DoNotOptimize(library->GenerarRMT(request)); };
        } else {
            plain = std::make_unique<data::SqlConnection>(params);
            update = data::PrepareChecked(
                plain->Database(),
                QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI + 1 WHERE COD_EMPR = ? "
                               "AND NOM_TABL = ? RETURNING RMT_MAXI"),
                kOperation);
            take = [&] {
                update.bindValue(0, 1);
                update.bindValue(1, QStringLiteral("GN_DLOGF"));
                data::ExecChecked(update, kOperation);
                if (!update.next())
                    throw std::runtime_error("no counter row");
                benchmark::DoNotOptimize(update.value(0).toInt());
                update.finish();
            };
        }
        take();
        if (::write(1, "r", 1) != 1)
            return 1;
        char go;
        if (::read(0, &go, 1) != 1)
            return 1;
        for (int i = 0; i < count; ++i)
            take();
        return ::write(1, "d", 1) == 1 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_records worker: %s\n", e.what());
        [[maybe_unused]] const ssize_t n = ::write(1, "e", 1);
        return 1;
    }
}

struct Worker
{
    pid_t Pid = -1;
    int In = -1, Out = -1; // our ends: its input, its output
};

Worker StartWorker(const std::vector<std::string> &args)
{
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    return {pid, toChild[1], fromChild[0]};
}

char ReadByte(int fd)
{
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 'e';
}

// n workers of `mode` take kNumbers numbers in all; the time is from the
// start signal to the last "d".
void BM_Counter(benchmark::State &state, data::Engine engine, const char *mode, int processes)
{
    BenchDatabase &db = *g_databases[engine == data::Engine::SQLite ? 0 : 1];
    const data::ConnectionParams &p = db.Params();
    const std::vector<std::string> args = {"bench_records",
                                           "--worker",
                                           mode,
                                           p.DriverID.toStdString(),
                                           p.Database.toStdString(),
                                           p.Server.toStdString(),
                                           std::to_string(p.Port),
                                           p.UserName.toStdString(),
                                           std::to_string(kNumbers / processes)};
    for (auto _ : state) {
        const int before = db.Counter();
        std::vector<Worker> workers;
        bool ok = true;
        for (int i = 0; i < processes; ++i)
            workers.push_back(StartWorker(args));
        for (const Worker &w : workers)
            ok = ReadByte(w.Out) == 'r' && ok;
        const auto start = std::chrono::steady_clock::now();
        for (const Worker &w : workers)
            ok = ::write(w.In, "g", 1) == 1 && ok;
        for (const Worker &w : workers)
            ok = ReadByte(w.Out) == 'd' && ok;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const Worker &w : workers) {
            ::close(w.In);
            ::close(w.Out);
            int status = 0;
            ::waitpid(w.Pid, &status, 0);
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!ok) {
            state.SkipWithError("a worker failed");
            break;
        }
        if (db.Counter() != before + kNumbers + processes) {
            state.SkipWithError("the counter did not advance by the numbers taken");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}

// Each count's two sides alternate (A B B A ...): both wait for the same
// disk, whose sync time moves by a factor of ten on a shared machine.
void RegisterCounters(data::Engine engine, const char *e)
{
    bench::Rounds rounds;
    rounds.pairs = 3;
    rounds.iterations = 2;
    rounds.manualTime = true;
    for (const int processes : {1, 4, 16}) {
        const std::string name =
            std::string("BM_GenerarRMT_") + e + "_" + std::to_string(processes) + "proc";
        bench::RegisterAlternating(
            name, rounds,
            [=](benchmark::State &state) { BM_Counter(state, engine, "rmt", processes); },
            [=](benchmark::State &state) { BM_Counter(state, engine, "plain", processes); });
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--worker") == 0)
        return argc == 9 ? RunWorker(argc, argv) : 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::signal(SIGPIPE, SIG_IGN); // a worker that died is reported, not fatal

    g_probeFile = QDir::temp().filePath(QStringLiteral("znm_bench_probe_%1.txt").arg(::getpid()));
    {
        QFile probe(g_probeFile);
        if (!probe.open(QIODevice::WriteOnly))
            return 1;
        probe.write("x");
    }
    benchmark::RegisterBenchmark("BM_ArchivoenUso", BM_ArchivoenUso);
    benchmark::RegisterBenchmark("BM_ArchivoenUso_Baseline", BM_ArchivoenUso_Baseline);

    g_databases[0] = std::make_unique<BenchDatabase>(data::Engine::SQLite, nullptr);
    RegisterCounters(data::Engine::SQLite, "SQLite");
    if (const std::optional<data::ConnectionParams> pg = benchpg::Server("bench_records")) {
        g_databases[1] = std::make_unique<BenchDatabase>(data::Engine::PG, &*pg);
        RegisterCounters(data::Engine::PG, "PG");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_databases[1].reset();
    g_databases[0].reset();
    QFile::remove(g_probeFile);
    return 0;
}
