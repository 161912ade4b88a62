// The error log of one run, on SQLite and PostgreSQL, each mode beside the
// plain code that does the same writing (bench/ratios.py pairs BM_X with
// BM_X_Baseline; every benchmark here is timed by the wall clock, since on
// PostgreSQL most of the work is the server's):
//
// - BM_ErrorLogBatched_<e>: 10,000 errors through the batch cache
//   (InicLogCache, GrabarLog, AplicarLogCache at the end), against a
//   prepared single-row insert of the same rows committing every 50 rows.
// - BM_ErrorLogBatchedVsMultiRow_<e>: the same run, against one prepared
//   50-row INSERT per 50 errors, each committing by itself.
// - BM_ErrorLogDirect_<e>: 2,000 errors written directly (one row whose
//   text grows by a line per error), against the statements the direct log
//   needs, prepared once: the count, then the insert for the first error
//   and the append for every later one.
//
// Each benchmark and its baseline run in alternating rounds, A B B A ...
// (bench/Alternating.h), so that the load of a shared machine weighs on both
// sides alike. After each run the table must hold exactly the rows and texts
// both sides write (the count and the total length of the texts).
//
// PostgreSQL runs on the server bench/BenchPg.h finds (ZNM_PG_HOST, the test
// fixture's cluster.env, or a throwaway cluster of its own), in a database
// of its own created and dropped here.

#include "bench/BenchPg.h"
#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/DateTime.h"
#include "server/Schema.h"

#include "Alternating.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBatchedErrors = 10000;
constexpr int kDirectErrors = 2000;
constexpr int kPerCommit = 50; // the cache's flush
constexpr rtl::TDate kFecProc = 45366.0;
const QString kFecProcText = QStringLiteral("2024-03-15T00:00:00.000");
const QString kNowText = QStringLiteral("2024-03-15T10:00:00.000");

QString Message(int i)
{
    return QStringLiteral("Error de prueba número %1 en la tabla NM_PREPA").arg(i);
}
QString Entry(int i)
{
    return QStringLiteral("<b>%1:</b>  ").arg(i) + Message(i);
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
            m_params = *benchpg::Server("bench_errorlog");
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
    // GN_DLOGE emptied before a run. PostgreSQL also reclaims the deleted
    // rows, which the index on the run's identity would otherwise step over
    // (every row of every run shares it) until the server's own vacuum came.
    void Empty()
    {
        Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
        if (m_engine == data::Engine::PG)
            Exec(QStringLiteral("VACUUM GN_DLOGE"));
    }
    void Exec(const QString &sql)
    {
        data::ExecChecked(m_connection->Database(), sql, QStringLiteral("bench"));
    }
    // The rows of GN_DLOGE and the total length of their texts.
    std::pair<qlonglong, qlonglong> Contents()
    {
        QSqlQuery q(m_connection->Database());
        q.exec(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(TXT_ERRO)) FROM GN_DLOGE"));
        return q.next() ? std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()}
                        : std::pair{-1LL, -1LL};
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

const QString kColumns = QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "
                                        "COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                                        "RMT_THRD, TXT_ERRO) VALUES ");
const QString kRowMarkers = QStringLiteral("(?, ?, 'A', ?, ?, ?, ?, ?, ?, ?)");

// Both sides of a batched run write `errors` rows, one per entry; a direct
// run writes one row, its entries joined by CR LF.
void CheckRows(benchmark::State &state, BenchDatabase &db, int errors, bool oneRow)
{
    qlonglong length = 0;
    for (int i = 0; i < errors; ++i)
        length += Entry(i).size();
    if (oneRow)
        length += 2LL * (errors - 1);
    if (db.Contents() != std::pair{qlonglong(oneRow ? 1 : errors), length})
        state.SkipWithError("the table does not hold the rows and texts written");
}

// The nine bound values of error i's row, from `pos` on.
void BindRow(QSqlQuery &insert, int &pos, int i)
{
    insert.bindValue(pos++, QStringLiteral("BENCH"));
    insert.bindValue(pos++, kNowText);
    insert.bindValue(pos++, 3);
    insert.bindValue(pos++, 77);
    insert.bindValue(pos++, QStringLiteral("BENCH"));
    insert.bindValue(pos++, QStringLiteral("ZNMPRGSE"));
    insert.bindValue(pos++, kFecProcText);
    insert.bindValue(pos++, 1);
    insert.bindValue(pos++, Entry(i));
}

// The error log, started for one run, writing every error.
void BM_ErrorLog(benchmark::State &state, data::Engine engine, bool batched)
{
    BenchDatabase &db = DatabaseOf(engine);
    host::SDatabase database;
    database.SetParams(db.Params());
    TDtmGnLibre log;
    const int errors = batched ? kBatchedErrors : kDirectErrors;
    for (auto _ : state) {
        state.PauseTiming();
        db.Empty();
        state.ResumeTiming();
        if (batched)
            log.InicLogCache(QStringLiteral("ZNMPRGSE"), 3, 77, &database, QStringLiteral("BENCH"),
                             kFecProc, QString(), 1);
        else
            log.InicLog(QStringLiteral("ZNMPRGSE"), 3, 77, &database, QStringLiteral("BENCH"),
                        kFecProc, QString(), 1);
        for (int i = 0; i < errors; ++i)
            log.GrabarLog(rtl::Variant(int32_t(i)), Message(i));
        if (batched)
            log.AplicarLogCache();
    }
    state.SetItemsProcessed(state.iterations() * errors);
    CheckRows(state, db, errors, !batched);
}

// A prepared single-row insert, committing every 50 rows.
void BM_PreparedInsertPer50(benchmark::State &state, data::Engine engine)
{
    BenchDatabase &db = DatabaseOf(engine);
    const QSqlDatabase &sql = db.Connection().Database();
    for (auto _ : state) {
        state.PauseTiming();
        db.Empty();
        state.ResumeTiming();
        QSqlQuery insert =
            data::PrepareChecked(sql, kColumns + kRowMarkers, QStringLiteral("bench"));
        for (int first = 0; first < kBatchedErrors; first += kPerCommit) {
            data::TransactionScope transaction(db.Connection(), QStringLiteral("bench"));
            for (int i = first; i < first + kPerCommit; ++i) {
                int pos = 0;
                BindRow(insert, pos, i);
                data::ExecChecked(insert, QStringLiteral("bench"));
            }
            transaction.Commit();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchedErrors);
    CheckRows(state, db, kBatchedErrors, false);
}

// One prepared 50-row insert per 50 rows, each committing by itself.
void BM_MultiRowInsertPer50(benchmark::State &state, data::Engine engine)
{
    BenchDatabase &db = DatabaseOf(engine);
    const QSqlDatabase &sql = db.Connection().Database();
    QStringList rows;
    for (int r = 0; r < kPerCommit; ++r)
        rows << kRowMarkers;
    const QString text = kColumns + rows.join(QStringLiteral(", "));
    for (auto _ : state) {
        state.PauseTiming();
        db.Empty();
        state.ResumeTiming();
        QSqlQuery insert = data::PrepareChecked(sql, text, QStringLiteral("bench"));
        for (int first = 0; first < kBatchedErrors; first += kPerCommit) {
            int pos = 0;
            for (int i = first; i < first + kPerCommit; ++i)
                BindRow(insert, pos, i);
            data::ExecChecked(insert, QStringLiteral("bench"));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchedErrors);
    CheckRows(state, db, kBatchedErrors, false);
}

// What the direct log needs per error, prepared once: count the run's rows,
// then insert the row (first error) or append the line (every later one).
void BM_CountThenInsertOrAppend(benchmark::State &state, data::Engine engine)
{
    BenchDatabase &db = DatabaseOf(engine);
    const QSqlDatabase &sql = db.Connection().Database();
    const QString identity =
        QStringLiteral(" WHERE COD_EMPR = ? AND RMT_LOGP = ? AND UPPER(RTRIM(COD_USUA)) = UPPER(?)"
                       " AND UPPER(RTRIM(COD_PROG)) = UPPER(?) AND RMT_THRD = ?");
    const auto bindIdentity = [](QSqlQuery &q, int pos) {
        q.bindValue(pos++, 3);
        q.bindValue(pos++, 77);
        q.bindValue(pos++, QStringLiteral("BENCH"));
        q.bindValue(pos++, QStringLiteral("ZNMPRGSE"));
        q.bindValue(pos++, 1);
    };
    for (auto _ : state) {
        state.PauseTiming();
        db.Empty();
        state.ResumeTiming();
        QSqlQuery count = data::PrepareChecked(
            sql, QStringLiteral("SELECT COUNT(COD_EMPR) FROM GN_DLOGE") + identity,
            QStringLiteral("bench"));
        QSqlQuery insert =
            data::PrepareChecked(sql, kColumns + kRowMarkers, QStringLiteral("bench"));
        QSqlQuery append = data::PrepareChecked(
            sql,
            QStringLiteral("UPDATE GN_DLOGE SET TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || ?") +
                identity,
            QStringLiteral("bench"));
        for (int i = 0; i < kDirectErrors; ++i) {
            bindIdentity(count, 0);
            data::ExecChecked(count, QStringLiteral("bench"));
            const bool exists = count.next() && count.value(0).toInt() > 0;
            count.finish();
            if (exists) {
                append.bindValue(0, Entry(i));
                bindIdentity(append, 1);
                data::ExecChecked(append, QStringLiteral("bench"));
            } else {
                int pos = 0;
                BindRow(insert, pos, i);
                data::ExecChecked(insert, QStringLiteral("bench"));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDirectErrors);
    CheckRows(state, db, kDirectErrors, true);
}

// A batched run takes some hundred milliseconds, a direct one seconds.
void Register(data::Engine engine, const std::string &e)
{
    bench::Rounds batched;
    batched.pairs = 3;
    batched.iterations = 3;
    batched.wallTime = true;
    bench::RegisterAlternating(
        "BM_ErrorLogBatched_" + e, batched,
        [engine](benchmark::State &s) { BM_ErrorLog(s, engine, true); },
        [engine](benchmark::State &s) { BM_PreparedInsertPer50(s, engine); });
    bench::RegisterAlternating(
        "BM_ErrorLogBatchedVsMultiRow_" + e, batched,
        [engine](benchmark::State &s) { BM_ErrorLog(s, engine, true); },
        [engine](benchmark::State &s) { BM_MultiRowInsertPer50(s, engine); });
    bench::Rounds direct;
    direct.pairs = 1;
    direct.iterations = 1;
    direct.wallTime = true;
    bench::RegisterAlternating(
        "BM_ErrorLogDirect_" + e, direct,
        [engine](benchmark::State &s) { BM_ErrorLog(s, engine, false); },
        [engine](benchmark::State &s) { BM_CountThenInsertOrAppend(s, engine); });
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_databases[0] = std::make_unique<BenchDatabase>(data::Engine::SQLite);
    Register(data::Engine::SQLite, "SQLite");
    if (benchpg::Server("bench_errorlog")) {
        g_databases[1] = std::make_unique<BenchDatabase>(data::Engine::PG);
        Register(data::Engine::PG, "PG");
    } else {
        std::fprintf(stderr, "bench_errorlog: PostgreSQL is skipped\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_databases[1].reset();
    g_databases[0].reset();
    return 0;
}
