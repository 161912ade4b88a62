// GenerarDatos copying one budget detail table of 1,000,000 rows (NM_PREIN,
// the largest) from sequence 1 to a new sequence, beside the plain
// INSERT ... SELECT of the same rows on the same database, on SQLite and
// PostgreSQL. Every copy goes to a fresh target sequence whose NM_PREPA
// header is written beforehand; the copied rows are deleted again before the
// next copy. Header, clean-up and vacuum run with the timers paused.
//
// The two sides run in alternating rounds, A B B A A B B A (bench/
// Alternating.h), each round two copies, each copy one iteration, so every
// time is per copy; one untimed copy of each side comes first.
//
// SQLite works inside this process, so its pair is timed by this process's
// CPU time; on PostgreSQL nearly all the work is the server's, so its pair
// is timed by the wall clock. The wall time per copy of both engines is also
// in the rows/s counter and in the summary this program prints to stderr at
// the end: median and mean per copy and their ratios.
//
// PostgreSQL runs on the server named by ZNM_PG_HOST, ZNM_PG_PORT and
// ZNM_PG_USER, else on the one that <build>/pg/cluster.env describes (the
// test fixture's), else on a throwaway cluster started here with the test
// fixture's script and stopped at the end; when that fails, PostgreSQL is
// skipped with the reason.

#include "bench/BenchPg.h"
#include "platform/appserver/AppServer.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Variant.h"
#include "server/NmPrgseServer.h"
#include "server/Schema.h"

#include "Alternating.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kCopiesPerRound = 2; // timed copies per round; each counts as one iteration
constexpr int kPairsOfRounds = 2;  // A B B A A B B A
constexpr int16_t kCompany = 1;
constexpr int16_t kYear = 2026;
constexpr int32_t kSource = 1;
const QString kOperation = QStringLiteral("bench");
const QString kStamp = QStringLiteral("2026-01-05T08:00:00.000");

// A bound value in a SELECT list takes no type from a column, so
// PostgreSQL is told its type.
QString Typed(data::Engine engine, const char *param, const char *pgType)
{
    if (engine == data::Engine::SQLite)
        return QLatin1String(param);
    return QStringLiteral("CAST(%1 AS %2)").arg(QLatin1String(param), QLatin1String(pgType));
}

void Exec(const data::SqlConnection &c, const QString &sql)
{
    data::ExecChecked(c.Database(), sql, kOperation);
}

// Where the PostgreSQL server is (bench/BenchPg.h).
class PgServer
{
public:
    // Empty when no server could be found or started; the reason is printed.
    static std::unique_ptr<PgServer> Find()
    {
        const std::optional<data::ConnectionParams> server = benchpg::Server("bench_generar_datos");
        if (!server) {
            std::fprintf(stderr, "bench_generar_datos: PostgreSQL is skipped\n");
            return nullptr;
        }
        auto found = std::make_unique<PgServer>();
        found->m_server = *server;
        return found;
    }

    data::ConnectionParams Params(const QString &database) const
    {
        data::ConnectionParams p = m_server;
        p.Database = database;
        return p;
    }

private:
    data::ConnectionParams m_server;
};

// A database with the suite's schema, one company, the header of sequence 1
// and its 1,000,000 NM_PREIN rows; removed at the end of the program.
class BenchDatabase
{
public:
    BenchDatabase(data::Engine engine, const PgServer *pg) : m_engine(engine), m_pg(pg)
    {
        if (engine == data::Engine::SQLite) {
            QDir().mkpath(QStringLiteral(ZNM_BINARY_DIR "/bench-tmp"));
            m_params.DriverID = QStringLiteral("SQLite");
            m_params.Database =
                QStringLiteral(ZNM_BINARY_DIR "/bench-tmp/generar_datos_%1.db").arg(::getpid());
            m_params.UserName = QStringLiteral("BENCH");
            RemoveFiles();
        } else {
            m_params = pg->Params(QStringLiteral("znm_bench_generar_datos_%1").arg(::getpid()));
            data::SqlConnection server(pg->Params(QStringLiteral("postgres")));
            Exec(server, QStringLiteral("DROP DATABASE IF EXISTS ") + m_params.Database);
            Exec(server, QStringLiteral("CREATE DATABASE ") + m_params.Database);
        }
        m_connection =
            std::make_unique<data::SqlConnection>(m_params, data::OpenMode::CreateIfMissing);
        server::CreateSchema(*m_connection);
        Fill();
    }
    ~BenchDatabase()
    {
        m_connection.reset();
        if (m_engine == data::Engine::SQLite) {
            RemoveFiles();
            return;
        }
        try {
            data::SqlConnection server(m_pg->Params(QStringLiteral("postgres")));
            Exec(server, QStringLiteral("DROP DATABASE ") + m_params.Database);
        } catch (const rtl::Exception &e) {
            std::fprintf(stderr, "bench_generar_datos: %s\n", e.what());
        }
    }

    data::Engine GetEngine() const { return m_engine; }
    const data::ConnectionParams &Params() const { return m_params; }
    const data::SqlConnection &Connection() const { return *m_connection; }

    // The header of a target sequence, which the copy of a detail table
    // needs to exist.
    void AddHeader(int32_t sequence)
    {
        QSqlQuery q = data::PrepareChecked(
            m_connection->Database(),
            QStringLiteral("INSERT INTO NM_PREPA (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                           "ANO_PRES, SEC_PRES, DES_PRES, FEC_PRES, MES_INIC, MES_FINA, "
                           "POR_INCR, SMM_PRES, EST_PRES) VALUES ('BENCH', :ACT_HORA, 'A', "
                           ":COD_EMPR, :ANO_PRES, :SEC_PRES, 'PRESUPUESTO DE PRUEBA', :FEC_PRES, "
                           "1, 12, 5.5, 1423500, 'A')"),
            kOperation);
        q.bindValue(QStringLiteral(":ACT_HORA"), kStamp);
        q.bindValue(QStringLiteral(":COD_EMPR"), kCompany);
        q.bindValue(QStringLiteral(":ANO_PRES"), kYear);
        q.bindValue(QStringLiteral(":SEC_PRES"), sequence);
        q.bindValue(QStringLiteral(":FEC_PRES"), kStamp);
        data::ExecChecked(q, kOperation);
    }

    // Removes a target sequence again, rows and header.
    void RemoveSequence(int32_t sequence)
    {
        for (const char *table : {"NM_PREIN", "NM_PREPA"}) {
            QSqlQuery q = data::PrepareChecked(
                m_connection->Database(),
                QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = :COD_EMPR AND ANO_PRES = "
                               ":ANO_PRES AND SEC_PRES = :SEC_PRES")
                    .arg(QLatin1String(table)),
                kOperation);
            q.bindValue(QStringLiteral(":COD_EMPR"), kCompany);
            q.bindValue(QStringLiteral(":ANO_PRES"), kYear);
            q.bindValue(QStringLiteral(":SEC_PRES"), sequence);
            data::ExecChecked(q, kOperation);
        }
        // PostgreSQL: the dead rows go and the deletion's dirty pages are
        // written now, not by the next copy.
        if (m_engine == data::Engine::PG) {
            Exec(*m_connection, QStringLiteral("VACUUM ANALYZE NM_PREIN"));
            Exec(*m_connection, QStringLiteral("CHECKPOINT"));
        }
    }

private:
    void RemoveFiles()
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_params.Database + QLatin1String(suffix));
    }

    // Company, header of sequence 1 and its rows, generated by the engine
    // in one statement: employee i / 240 + 1, 20 concepts, 12 months.
    void Fill()
    {
        const QSqlDatabase &db = m_connection->Database();
        QSqlQuery company = data::PrepareChecked(
            db,
            QStringLiteral("INSERT INTO GN_EMPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                           "NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES ('BENCH', :ACT_HORA, 'A', "
                           ":COD_EMPR, 'EMPRESA DE PRUEBA', '900000001', 169)"),
            kOperation);
        company.bindValue(QStringLiteral(":ACT_HORA"), kStamp);
        company.bindValue(QStringLiteral(":COD_EMPR"), kCompany);
        data::ExecChecked(company, kOperation);
        AddHeader(kSource);

        const QString numbers =
            m_engine == data::Engine::SQLite
                ? QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N "
                                 "WHERE I < :LAST) ")
                : QString();
        const QString from = m_engine == data::Engine::SQLite
                                 ? QStringLiteral("N")
                                 : QStringLiteral("generate_series(0, CAST(:LAST AS INTEGER)) "
                                                  "AS N(I)");
        QSqlQuery rows = data::PrepareChecked(
            db,
            numbers +
                QStringLiteral("INSERT INTO NM_PREIN (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                               "ANO_PRES, SEC_PRES, COD_EMPL, COD_CONC, MES_PRES, CAN_CONC, "
                               "VAL_CONC) SELECT 'BENCH', %1, 'A', %2, %3, %4, I / 240 + 1, "
                               "(I / 12) % 20 + 1, I % 12 + 1, I % 30 + 1, (I % 9973) * 1250.25 "
                               "FROM %5")
                    .arg(Typed(m_engine, ":ACT_HORA", "TIMESTAMP"),
                         Typed(m_engine, ":COD_EMPR", "SMALLINT"),
                         Typed(m_engine, ":ANO_PRES", "SMALLINT"),
                         Typed(m_engine, ":SEC_PRES", "INTEGER"), from),
            kOperation);
        rows.bindValue(QStringLiteral(":LAST"), kRows - 1);
        rows.bindValue(QStringLiteral(":ACT_HORA"), kStamp);
        rows.bindValue(QStringLiteral(":COD_EMPR"), kCompany);
        rows.bindValue(QStringLiteral(":ANO_PRES"), kYear);
        rows.bindValue(QStringLiteral(":SEC_PRES"), kSource);
        data::ExecChecked(rows, kOperation);
        if (m_engine == data::Engine::PG) {
            // Vacuum runs between the copies, with the timers paused, never
            // during one.
            Exec(*m_connection,
                 QStringLiteral("ALTER TABLE NM_PREIN SET (autovacuum_enabled = false)"));
            Exec(*m_connection, QStringLiteral("VACUUM ANALYZE NM_PREIN"));
        }
    }

    data::Engine m_engine;
    const PgServer *m_pg;
    data::ConnectionParams m_params;
    std::unique_ptr<data::SqlConnection> m_connection;
};

// One way of copying sequence kSource to a target sequence; returns the
// rows copied.
class Copier
{
public:
    virtual ~Copier() = default;
    virtual int64_t Copy(int32_t target) = 0;
};

// The application server's remote function, as the process calls it.
class GenerarDatosCopier : public Copier
{
public:
    explicit GenerarDatosCopier(const BenchDatabase &db)
        : m_server(appserver::CreateServer(server::kNmPrgseProgId, db.Params()))
    {
    }
    int64_t Copy(int32_t target) override
    {
        const rtl::Variant params(QList<rtl::Variant>{
            rtl::Variant(QStringLiteral("NM_PREIN")), rtl::Variant(int32_t(kCompany)),
            rtl::Variant(kYear), rtl::Variant(kSource), rtl::Variant(target)});
        rtl::Variant output;
        QString error;
        if (m_server->ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, error) !=
            0) {
            std::fprintf(stderr, "bench_generar_datos: GenerarDatos: %s\n", qPrintable(error));
            return -1;
        }
        return output.ToInt64();
    }

private:
    std::unique_ptr<appserver::IAppServer> m_server;
};

// The same rows copied by one statement on the benchmark's own connection,
// prepared once.
class PlainCopier : public Copier
{
public:
    explicit PlainCopier(const BenchDatabase &db)
        : m_insert(data::PrepareChecked(
              db.Connection().Database(),
              QStringLiteral("INSERT INTO NM_PREIN (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                             "ANO_PRES, SEC_PRES, COD_EMPL, COD_CONC, MES_PRES, CAN_CONC, "
                             "VAL_CONC) SELECT %1, %2, 'A', COD_EMPR, ANO_PRES, %3, COD_EMPL, "
                             "COD_CONC, MES_PRES, CAN_CONC, VAL_CONC FROM NM_PREIN WHERE "
                             "COD_EMPR = :COD_EMPR AND ANO_PRES = :ANO_PRES AND SEC_PRES = "
                             ":SEC_ANTERIOR")
                  .arg(Typed(db.GetEngine(), ":ACT_USUA", "VARCHAR(8)"),
                       Typed(db.GetEngine(), ":ACT_HORA", "TIMESTAMP"),
                       Typed(db.GetEngine(), ":SEC_NUEVO", "INTEGER")),
              kOperation))
    {
    }
    int64_t Copy(int32_t target) override
    {
        m_insert.bindValue(QStringLiteral(":ACT_USUA"), QStringLiteral("BENCH"));
        m_insert.bindValue(QStringLiteral(":ACT_HORA"), kStamp);
        m_insert.bindValue(QStringLiteral(":SEC_NUEVO"), target);
        m_insert.bindValue(QStringLiteral(":COD_EMPR"), kCompany);
        m_insert.bindValue(QStringLiteral(":ANO_PRES"), kYear);
        m_insert.bindValue(QStringLiteral(":SEC_ANTERIOR"), kSource);
        data::ExecChecked(m_insert, kOperation);
        return m_insert.numRowsAffected();
    }

private:
    QSqlQuery m_insert;
};

// Wall time of each timed copy of each benchmark, all rounds, for the
// summary. The median is there because on a shared machine a single copy
// now and then takes half as long again, in either mode, and moves the mean.
struct WallTime
{
    std::vector<double> Seconds;

    double Total() const { return std::accumulate(Seconds.begin(), Seconds.end(), 0.0); }
    double Mean() const { return Total() / double(Seconds.size()); }
    double Median() const
    {
        std::vector<double> s = Seconds;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};
std::map<std::string, WallTime> g_wall;

std::unique_ptr<PgServer> g_pg;
std::unique_ptr<BenchDatabase> g_databases[2];

// Filled on first use, so that a filter that leaves an engine out does not
// wait for its 1,000,000 rows.
BenchDatabase &DatabaseOf(data::Engine engine)
{
    std::unique_ptr<BenchDatabase> &db = g_databases[engine == data::Engine::SQLite ? 0 : 1];
    if (!db)
        db = std::make_unique<BenchDatabase>(engine, g_pg.get());
    return *db;
}

int32_t g_nextTarget = kSource + 1; // every copy, in every benchmark, gets a sequence of its own

// Copies to fresh targets; the timed part of each iteration is the copy
// alone. Rows of each target are removed before the next copy, and those of
// the last when the round ends.
void TimedCopies(benchmark::State &state, BenchDatabase &db, Copier &copier, WallTime &wall,
                 bool warmUp)
{
    int32_t target = g_nextTarget++;
    db.AddHeader(target);
    // In the first round of each side, one untimed copy first, so that the
    // timed ones find the source rows and the files in the same state.
    if (warmUp) {
        if (copier.Copy(target) != kRows)
            state.SkipWithError("a copy did not write the 1,000,000 rows");
        db.RemoveSequence(target);
        target = g_nextTarget++;
        db.AddHeader(target);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int64_t rows = copier.Copy(target);
        wall.Seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rows != kRows) {
            state.SkipWithError("a copy did not write the 1,000,000 rows");
            break;
        }
        state.PauseTiming();
        db.RemoveSequence(target);
        target = g_nextTarget++;
        db.AddHeader(target);
        state.ResumeTiming();
    }
    db.RemoveSequence(target);
}

void BM_Copy(benchmark::State &state, const std::string &name, data::Engine engine, bool server)
{
    const bool firstRound = g_wall.find(name) == g_wall.end();
    WallTime &wall = g_wall[name];
    const std::size_t before = wall.Seconds.size();
    try {
        BenchDatabase &db = DatabaseOf(engine);
        std::unique_ptr<Copier> copier;
        if (server)
            copier = std::make_unique<GenerarDatosCopier>(db);
        else
            copier = std::make_unique<PlainCopier>(db);
        TimedCopies(state, db, *copier, wall, firstRound);
    } catch (const rtl::Exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    // Over this round's wall time: Google Benchmark's own rates divide by
    // this process's CPU time, which leaves out the PostgreSQL server's work.
    const std::size_t copies = wall.Seconds.size() - before;
    if (copies > 0)
        state.counters["rows/s"] =
            double(kRows) * double(copies) /
            std::accumulate(wall.Seconds.begin() + std::ptrdiff_t(before), wall.Seconds.end(), 0.0);
}

void Register(data::Engine engine, const char *engineName)
{
    const std::string name = std::string("BM_GenerarDatos_NM_PREIN_") + engineName;
    bench::Rounds rounds;
    rounds.pairs = kPairsOfRounds;
    rounds.iterations = kCopiesPerRound;
    rounds.wallTime = engine == data::Engine::PG;
    bench::RegisterAlternating(
        name, rounds, [=](benchmark::State &s) { BM_Copy(s, name, engine, true); },
        [=](benchmark::State &s) { BM_Copy(s, name + "_Baseline", engine, false); });
}

void PrintWallTimes()
{
    bool header = false;
    for (const char *engine : {"SQLite", "PG"}) {
        const std::string op = std::string("BM_GenerarDatos_NM_PREIN_") + engine;
        const auto a = g_wall.find(op), b = g_wall.find(op + "_Baseline");
        if (a == g_wall.end() || b == g_wall.end() || a->second.Seconds.empty() ||
            b->second.Seconds.empty())
            continue;
        const WallTime &server = a->second, &plain = b->second;
        if (!std::exchange(header, true))
            std::fprintf(stderr,
                         "wall time per copy of %d rows: GenerarDatos, INSERT ... SELECT, ratio\n",
                         kRows);
        std::fprintf(stderr,
                     "  %-6s median %7.1f ms %7.1f ms %5.2f   mean %7.1f ms %7.1f ms %5.2f   "
                     "(%zu and %zu copies)\n",
                     engine, 1000 * server.Median(), 1000 * plain.Median(),
                     server.Median() / plain.Median(), 1000 * server.Mean(), 1000 * plain.Mean(),
                     server.Mean() / plain.Mean(), server.Seconds.size(), plain.Seconds.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        Register(data::Engine::SQLite, "SQLite");
        g_pg = PgServer::Find();
        if (g_pg)
            Register(data::Engine::PG, "PG");
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        PrintWallTimes();
        g_databases[1].reset();
        g_databases[0].reset();
    } catch (const rtl::Exception &e) {
        std::fprintf(stderr, "bench_generar_datos: %s\n", e.what());
        g_databases[1].reset();
        g_databases[0].reset();
        g_pg.reset();
        return 1;
    }
    g_pg.reset();
    return 0;
}
