// A batch run of the budget sequence generation over the full demo budget
// (all nine tables, about a hundred thousand rows), driven through the
// module as znm-host drives it, beside the nine plain INSERT ... SELECT
// statements that copy the same rows, run directly on a connection of the
// same database in the same program. On SQLite and on PostgreSQL.
//
// BM_BatchRun_<engine> pairs with BM_BatchRun_<engine>_Baseline for
// bench/ratios.py. The two sides run in alternating rounds, A B B A A B B A
// (bench/Alternating.h). SQLite is timed by this process's CPU time, every
// thread's (the connection runs the server's calls on a thread of its
// own), which is all its work; PostgreSQL does its work in its own server process and
// is timed by the wall clock. The wall-clock times of both engines and
// their ratios, which are what a user waits for, are printed on standard
// error at the end.
//
// PostgreSQL: the server named by ZNM_PG_HOST, ZNM_PG_PORT and ZNM_PG_USER,
// or else a throwaway cluster started for the run by
// tests/fixtures/pg/pg_cluster.sh (and stopped at the end).

#include "apps/znm-host/ModuleLibrary.h"
#include "bench/BenchPg.h"
#include "host/session/SessionGlobals.h"
#include "platform/data/SqlConnection.h"
#include "platform/ui/Application.h"
#include "server/Catalog.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include "Alternating.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kCompany = 1;
constexpr int kYear = 2026;
constexpr int kSource = 1;
constexpr int kTarget = 2;
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");

// A database holding the schema and the full demo data, made once per
// engine and dropped at the end.
class BenchDatabase
{
public:
    explicit BenchDatabase(data::Engine engine)
    {
        if (engine == data::Engine::SQLite) {
            if (!m_tmp.isValid())
                throw std::runtime_error("no temporary folder");
            m_params.DriverID = QStringLiteral("SQLite");
            m_params.Database = m_tmp.filePath(QStringLiteral("bench.sqlite"));
        } else {
            const std::optional<data::ConnectionParams> found = benchpg::Server("bench_batch_run");
            if (!found)
                throw std::runtime_error("no PostgreSQL server");
            const data::ConnectionParams server = *found;
            data::ConnectionParams admin = server;
            admin.Database = QStringLiteral("postgres");
            m_params = server;
            m_params.Database =
                QStringLiteral("znm_bench_%1").arg(QCoreApplication::applicationPid());
            data::SqlConnection a(admin);
            data::ExecChecked(a.Database(),
                              QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_params.Database),
                              QStringLiteral("bench"));
            data::ExecChecked(
                a.Database(),
                QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                    .arg(m_params.Database),
                QStringLiteral("bench"));
            m_admin = admin;
        }
        m_connection =
            std::make_unique<data::SqlConnection>(m_params, data::OpenMode::CreateIfMissing);
        server::CreateSchema(*m_connection);
        server::demo::LoadDemo(*m_connection, server::demo::FullDemo());
    }
    ~BenchDatabase()
    {
        m_connection.reset();
        if (m_admin) {
            try {
                data::SqlConnection a(*m_admin);
                data::ExecChecked(
                    a.Database(),
                    QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_params.Database),
                    QStringLiteral("bench"));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "bench: %s\n", e.what());
            }
        }
    }

    const data::ConnectionParams &Params() const { return m_params; }
    const data::SqlConnection &Connection() const { return *m_connection; }

    // Removes what a run generated, so every iteration starts alike: the
    // detail tables before the header they refer to.
    void RemoveTarget() const
    {
        QStringList tables = server::BudgetTableNames();
        std::reverse(tables.begin(), tables.end());
        for (const QString &table : tables) {
            QSqlQuery q = data::PrepareChecked(
                m_connection->Database(),
                QStringLiteral(
                    "DELETE FROM %1 WHERE COD_EMPR = ? AND ANO_PRES = ? AND SEC_PRES = ?")
                    .arg(table),
                QStringLiteral("bench"));
            q.addBindValue(kCompany);
            q.addBindValue(kYear);
            q.addBindValue(kTarget);
            data::ExecChecked(q, QStringLiteral("bench"));
        }
    }

    // Empty when every table holds as many rows under the target as under
    // the source; otherwise the first table that does not.
    QString CheckCopied() const
    {
        for (const QString &table : server::BudgetTableNames()) {
            qlonglong counts[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                QSqlQuery q = data::PrepareChecked(
                    m_connection->Database(),
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = ? AND ANO_PRES = ? "
                                   "AND SEC_PRES = ?")
                        .arg(table),
                    QStringLiteral("bench"));
                q.addBindValue(kCompany);
                q.addBindValue(kYear);
                q.addBindValue(i == 0 ? kSource : kTarget);
                data::ExecChecked(q, QStringLiteral("bench"));
                q.next();
                counts[i] = q.value(0).toLongLong();
            }
            if (counts[0] == 0 || counts[0] != counts[1])
                return QStringLiteral("%1: %2 rows copied of %3")
                    .arg(table)
                    .arg(counts[1])
                    .arg(counts[0]);
        }
        return QString();
    }

    // The nine plain copies, each the statement a server would run.
    void CopyDirectly() const
    {
        for (const QString &name : server::BudgetTableNames()) {
            const server::TableDef *table = server::FindBudgetTable(name);
            QStringList targets, sources;
            for (const server::ColumnDef &c : table->Columns) {
                targets << c.Name;
                if (c.Name == QLatin1String("SEC_PRES"))
                    sources << QString::number(kTarget);
                else if (c.Name == QLatin1String("ACT_USUA"))
                    sources << QStringLiteral("'BENCH'");
                else if (c.Name == QLatin1String("ACT_HORA"))
                    sources << QStringLiteral("CURRENT_TIMESTAMP");
                else if (c.Name == QLatin1String("ACT_ESTA"))
                    sources << QStringLiteral("'A'");
                else
                    sources << c.Name;
            }
            QSqlQuery q = data::PrepareChecked(
                m_connection->Database(),
                QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE COD_EMPR = ? AND "
                               "ANO_PRES = ? AND SEC_PRES = ?")
                    .arg(table->Name, targets.join(u", "), sources.join(u", ")),
                QStringLiteral("bench"));
            q.addBindValue(kCompany);
            q.addBindValue(kYear);
            q.addBindValue(kSource);
            data::ExecChecked(q, QStringLiteral("bench"));
        }
    }

private:
    QTemporaryDir m_tmp;
    data::ConnectionParams m_params;
    std::optional<data::ConnectionParams> m_admin;
    std::unique_ptr<data::SqlConnection> m_connection;
};

znmhost::ModuleLibrary &Module()
{
    static znmhost::ModuleLibrary module(QStringLiteral(ZNM_MODULE_PATH));
    return module;
}

// The database of one engine and the module loaded on it, kept between
// the benchmark and its baseline.
struct Session
{
    data::Engine Engine;
    std::unique_ptr<BenchDatabase> Db;
    QWidget *Form = nullptr;
};

std::optional<Session> &Current()
{
    static std::optional<Session> session;
    return session;
}

void EndSession()
{
    if (Current()) {
        Module().Unload();
        Current().reset();
    }
}

Session &SessionFor(data::Engine engine)
{
    if (Current() && Current()->Engine == engine)
        return *Current();
    EndSession();
    auto db = std::make_unique<BenchDatabase>(engine);
    ui::Application().SetTag(kCompany);
    Sesion().gStCodiUsua = QStringLiteral("BENCH");
    Sesion().gInSessionID = 1;
    znmhost::LoadArguments a;
    a.Protocol = db->Params().DriverID;
    a.Alias = db->Params().Database;
    a.Server = db->Params().Server;
    if (db->Params().Port > 0)
        a.Server += QStringLiteral(":%1").arg(db->Params().Port);
    a.User = db->Params().UserName;
    a.Password = db->Params().Password;
    a.Company = QString::number(kCompany);
    a.VersionAndDate = QStringLiteral("bench;01/01/2026");
    const uint32_t handle = Module().Load(a);
    QWidget *form = QWidget::find(WId(handle));
    if (!form) {
        Module().Unload();
        throw std::runtime_error("the module did not load");
    }
    Current() = Session{engine, std::move(db), form};
    return *Current();
}

// One batch run as znm-host does it: the boxes, the accept button, the
// final message.
QString RunOnce(QWidget &form)
{
    form.findChild<QLineEdit *>(QStringLiteral("EdtAnoPres"))->setText(QString::number(kYear));
    form.findChild<QLineEdit *>(QStringLiteral("EdtSecAnte"))->setText(QString::number(kSource));
    form.findChild<QLineEdit *>(QStringLiteral("EdtNroSecu"))->setText(QString::number(kTarget));
    QString last;
    const ui::ScopedMessageBoxHandler answer([&](const QString &text, const QString &, int) {
        last = text;
        return ui::IDOK;
    });
    form.findChild<QAbstractButton *>(QStringLiteral("BitBtnAcepta"))->click();
    return last;
}

// Wall-clock milliseconds and runs of every round, by benchmark name.
struct WallTotal
{
    double Ms = 0;
    int64_t Runs = 0;
};
QMap<QString, WallTotal> &WallTimes()
{
    static QMap<QString, WallTotal> times;
    return times;
}

template <class Step>
void Measure(benchmark::State &state, data::Engine engine, const QString &name, Step step)
{
    try {
        Session &s = SessionFor(engine);
        s.Db->RemoveTarget();
        double total = 0;
        for (auto _ : state) {
            QElapsedTimer wall;
            wall.start();
            const QString failure = step(s);
            total += double(wall.nsecsElapsed()) / 1e6;
            if (!failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                break;
            }
            state.PauseTiming();
            if (const QString wrong = s.Db->CheckCopied(); !wrong.isEmpty()) {
                state.SkipWithError(wrong.toStdString().c_str());
                break;
            }
            s.Db->RemoveTarget();
            state.ResumeTiming();
        }
        WallTimes()[name].Ms += total;
        WallTimes()[name].Runs += state.iterations();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BatchRun(benchmark::State &state, data::Engine engine, const char *name)
{
    Measure(state, engine, QLatin1String(name), [](Session &s) {
        const QString message = RunOnce(*s.Form);
        return message == kSuccess ? QString() : QStringLiteral("the run ended with: ") + message;
    });
}

void Baseline(benchmark::State &state, data::Engine engine, const char *name)
{
    Measure(state, engine, QLatin1String(name), [](Session &s) {
        s.Db->CopyDirectly();
        return QString();
    });
}

// Runs per round: SQLite's take a few hundred milliseconds, PostgreSQL's
// a few seconds.
void Register()
{
    for (const auto &[engine, name] :
         {std::pair{data::Engine::SQLite, "SQLite"}, std::pair{data::Engine::PG, "PG"}}) {
        bench::Rounds rounds;
        rounds.pairs = 2;
        rounds.iterations = engine == data::Engine::SQLite ? 5 : 2;
        rounds.wallTime = engine == data::Engine::PG;
        // The module's server calls run on the connection's own thread.
        rounds.processCpu = engine == data::Engine::SQLite;
        const std::string e = name;
        bench::RegisterAlternating(
            "BM_BatchRun_" + e, rounds,
            [engine, e](benchmark::State &s) { BatchRun(s, engine, e.c_str()); },
            [engine, e](benchmark::State &s) { Baseline(s, engine, (e + "_Baseline").c_str()); });
    }
}

void PrintWallClockRatios()
{
    std::fprintf(stderr, "\nWall clock per run (what a user waits for):\n");
    std::fprintf(stderr, "%-8s %14s %16s %8s\n", "engine", "batch run ms", "9 statements ms",
                 "ratio");
    for (const char *engine : {"SQLite", "PG"}) {
        const QString e = QLatin1String(engine);
        if (!WallTimes().contains(e) || !WallTimes().contains(e + QStringLiteral("_Baseline")))
            continue;
        const WallTotal a = WallTimes()[e], b = WallTimes()[e + QStringLiteral("_Baseline")];
        const double run = a.Runs > 0 ? a.Ms / double(a.Runs) : 0.0;
        const double base = b.Runs > 0 ? b.Ms / double(b.Runs) : 0.0;
        std::fprintf(stderr, "%-8s %14.1f %16.1f %8.2f\n", engine, run, base,
                     base > 0 ? run / base : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndSession();
    PrintWallClockRatios();
    return 0;
}
