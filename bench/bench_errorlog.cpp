// The error log writing 10,000 errors of one run, directly (one count and
// one insert or append per error) and through the batch cache (50 rows per
// apply), on SQLite and PostgreSQL, each beside a plain multi-row insert of
// the same 10,000 rows in one transaction. rows/s is errors written per
// second; bench/ratios.py gives the ratio of each mode to the plain insert.
//
// PostgreSQL runs on the server named by ZNM_PG_HOST, ZNM_PG_PORT and
// ZNM_PG_USER (the test fixture's cluster: source its cluster.env), in a
// database of its own created and dropped here; without ZNM_PG_HOST it is
// skipped with a message.

#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/DateTime.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kErrors = 10000;
constexpr int kRowsPerInsert = 500; // 11 values a row, well inside both engines' limits
constexpr rtl::TDate kFecProc = 45366.0;

QString Message(int i)
{
    return QStringLiteral("Error de prueba número %1 en la tabla NM_PREPA").arg(i);
}

// A database with the suite's schema, removed at the end of the program.
class BenchDatabase
{
public:
    explicit BenchDatabase(data::Engine engine) : m_engine(engine)
    {
        if (engine == data::Engine::SQLite) {
            m_params.DriverID = QStringLiteral("SQLite");
            m_params.Database =
                QDir::temp().filePath(QStringLiteral("znm_bench_errorlog_%1.db").arg(::getpid()));
            QFile::remove(m_params.Database);
        } else {
            m_params.DriverID = QStringLiteral("PG");
            m_params.Server = qEnvironmentVariable("ZNM_PG_HOST");
            m_params.Port = qEnvironmentVariable("ZNM_PG_PORT").toInt();
            m_params.UserName = qEnvironmentVariable("ZNM_PG_USER");
            data::ConnectionParams admin = m_params;
            admin.Database = QStringLiteral("postgres");
            m_params.Database = QStringLiteral("znm_bench_errorlog_%1").arg(::getpid());
            data::SqlConnection server(admin);
            data::ExecChecked(server.Database(),
                              QStringLiteral("DROP DATABASE IF EXISTS ") + m_params.Database,
                              QStringLiteral("bench"));
            data::ExecChecked(server.Database(),
                              QStringLiteral("CREATE DATABASE ") + m_params.Database,
                              QStringLiteral("bench"));
        }
        m_connection =
            std::make_unique<data::SqlConnection>(m_params, data::OpenMode::CreateIfMissing);
        server::CreateSchema(*m_connection);
        Exec(QStringLiteral("INSERT INTO GN_PROGR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_PROG, "
                            "NOM_PROG, MOD_PROG, TIP_PROG) VALUES ('BENCH', "
                            "'2024-03-15T08:00:00.000', 'A', 'ZNMPRGSE', 'PRUEBA', 'NM', 'P')"));
    }
    ~BenchDatabase()
    {
        m_connection.reset();
        if (m_engine == data::Engine::SQLite) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(m_params.Database + QLatin1String(suffix));
            return;
        }
        data::ConnectionParams admin = m_params;
        admin.Database = QStringLiteral("postgres");
        data::SqlConnection server(admin);
        data::ExecChecked(server.Database(), QStringLiteral("DROP DATABASE ") + m_params.Database,
                          QStringLiteral("bench"));
    }

    const data::ConnectionParams &Params() const { return m_params; }
    void Exec(const QString &sql)
    {
        data::ExecChecked(m_connection->Database(), sql, QStringLiteral("bench"));
    }
    int Count()
    {
        QSqlQuery q(m_connection->Database());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    data::SqlConnection &Connection() { return *m_connection; }

private:
    data::Engine m_engine;
    data::ConnectionParams m_params;
    std::unique_ptr<data::SqlConnection> m_connection;
};

std::unique_ptr<BenchDatabase> g_databases[2];

BenchDatabase &DatabaseOf(data::Engine engine)
{
    return *g_databases[engine == data::Engine::SQLite ? 0 : 1];
}

// Wall-clock time and rows of each measured run, by mode and engine: the
// database server's share of the work does not show in this process's CPU
// time, which is what Google Benchmark and bench/ratios.py report.
struct WallTime
{
    double seconds = 0;
    int64_t rows = 0;
    double RowsPerSecond() const { return seconds > 0 ? double(rows) / seconds : 0; }
};
std::map<std::string, WallTime> g_wall;

// Adds the time from its creation to its end to one mode's account.
class WallClock
{
public:
    explicit WallClock(const std::string &key) : m_time(g_wall[key]) {}
    ~WallClock()
    {
        m_time.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        m_time.rows += kErrors;
    }

private:
    WallTime &m_time;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void CheckRows(benchmark::State &state, BenchDatabase &db, int expected)
{
    if (db.Count() != expected)
        state.SkipWithError("the table does not hold the rows written");
}

// The error log, started for one run, writing every error.
void BM_GrabarLog(benchmark::State &state, data::Engine engine, bool batched,
                  const std::string &key)
{
    BenchDatabase &db = DatabaseOf(engine);
    host::SDatabase database;
    database.SetParams(db.Params());
    TDtmGnLibre log;
    for (auto _ : state) {
        state.PauseTiming();
        db.Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
        state.ResumeTiming();
        WallClock clock(key);
        if (batched)
            log.InicLogCache(QStringLiteral("ZNMPRGSE"), 3, 77, &database, QStringLiteral("BENCH"),
                             kFecProc, QString(), 1);
        else
            log.InicLog(QStringLiteral("ZNMPRGSE"), 3, 77, &database, QStringLiteral("BENCH"),
                        kFecProc, QString(), 1);
        for (int i = 0; i < kErrors; ++i)
            log.GrabarLog(rtl::Variant(int32_t(i)), Message(i));
        if (batched)
            log.AplicarLogCache();
    }
    CheckRows(state, db, batched ? kErrors : 1);
}

// The same rows as the batch cache writes, as multi-row inserts in one
// transaction with bound values.
void BM_PlainInsert(benchmark::State &state, data::Engine engine, const std::string &key)
{
    BenchDatabase &db = DatabaseOf(engine);
    const QSqlDatabase &sql = db.Connection().Database();
    QString text = QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                  "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                                  "VALUES ");
    for (int r = 0; r < kRowsPerInsert; ++r)
        text += (r ? QStringLiteral(", ") : QString()) +
                QStringLiteral("(?, ?, 'A', ?, ?, ?, ?, ?, ?, ?)");
    const QString fecProc = QStringLiteral("2024-03-15T00:00:00.000");
    for (auto _ : state) {
        state.PauseTiming();
        db.Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
        state.ResumeTiming();
        WallClock clock(key);
        data::TransactionScope transaction(db.Connection(), QStringLiteral("bench"));
        QSqlQuery insert = data::PrepareChecked(sql, text, QStringLiteral("bench"));
        for (int first = 0; first < kErrors; first += kRowsPerInsert) {
            const QString now = QStringLiteral("2024-03-15T10:00:00.000");
            int pos = 0;
            for (int i = first; i < first + kRowsPerInsert; ++i) {
                insert.bindValue(pos++, QStringLiteral("BENCH"));
                insert.bindValue(pos++, now);
                insert.bindValue(pos++, 3);
                insert.bindValue(pos++, 77);
                insert.bindValue(pos++, QStringLiteral("BENCH"));
                insert.bindValue(pos++, QStringLiteral("ZNMPRGSE"));
                insert.bindValue(pos++, fecProc);
                insert.bindValue(pos++, 1);
                insert.bindValue(pos++, QStringLiteral("<b>%1:</b>  ").arg(i) + Message(i));
            }
            data::ExecChecked(insert, QStringLiteral("bench"));
        }
        transaction.Commit();
    }
    CheckRows(state, db, kErrors);
}

void Register(data::Engine engine, const std::string &e)
{
    for (const char *mode : {"Directo", "Cache"}) {
        const bool batched = std::string(mode) == "Cache";
        const std::string name = "BM_GrabarLog" + std::string(mode) + "_" + e;
        benchmark::RegisterBenchmark(name.c_str(), BM_GrabarLog, engine, batched,
                                     e + (batched ? " batched" : " direct"))
            ->Unit(benchmark::kMillisecond);
        // The same plain insert beside each mode, so that bench/ratios.py
        // pairs both.
        benchmark::RegisterBenchmark((name + "_Baseline").c_str(), BM_PlainInsert, engine,
                                     e + " plain")
            ->Unit(benchmark::kMillisecond);
    }
}

void PrintSummary(const std::string &e)
{
    const WallTime direct = g_wall[e + " direct"];
    const WallTime batched = g_wall[e + " batched"];
    const WallTime plain = g_wall[e + " plain"];
    if (direct.rows == 0 || batched.rows == 0 || plain.rows == 0)
        return;
    std::fprintf(stderr,
                 "%-6s rows/s (wall clock): direct %.0f, batched %.0f, plain multi-row insert "
                 "%.0f\n"
                 "%-6s time per row against the plain insert: direct x%.1f, batched x%.1f\n",
                 e.c_str(), direct.RowsPerSecond(), batched.RowsPerSecond(), plain.RowsPerSecond(),
                 e.c_str(), plain.RowsPerSecond() / direct.RowsPerSecond(),
                 plain.RowsPerSecond() / batched.RowsPerSecond());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_databases[0] = std::make_unique<BenchDatabase>(data::Engine::SQLite);
    Register(data::Engine::SQLite, "SQLite");
    if (qEnvironmentVariable("ZNM_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "bench_errorlog: ZNM_PG_HOST is not set; PostgreSQL is skipped "
                             "(source the test fixture's cluster.env to include it)\n");
    } else {
        g_databases[1] = std::make_unique<BenchDatabase>(data::Engine::PG);
        Register(data::Engine::PG, "PG");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary("SQLite");
    PrintSummary("PG");
    g_databases[1].reset();
    g_databases[0].reset();
    return 0;
}
