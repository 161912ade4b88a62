// The application server through znm-appserver's service on loopback (TLS,
// a PostgreSQL login per session) beside the same server in-process, on
// one PostgreSQL database in one run:
//
// - BM_RemoteBatchRun: the nine GenerarDatos of a batch run of the demo
//   budget (company 1, 2026, sequence 1 to a fresh one), against the same
//   nine calls on the in-process server. The new sequence is deleted again
//   with the timers paused.
// - BM_RemoteFetch100k: a provider request of 100,000 rows (DtsPGnDloge)
//   into a dataset, against the same request in-process.
// - BM_RemoteConnect: opening a session (TLS handshake, protocol check,
//   the server's PostgreSQL login), against opening the in-process server
//   (its PostgreSQL login).
//
// Every benchmark is timed by the wall clock (real_time): most of the work
// is the database's and the service's, in threads and processes of their
// own. PostgreSQL runs on the server of ZNM_PG_HOST, ZNM_PG_PORT and
// ZNM_PG_USER, else the one <build>/pg/cluster.env names; the user must be
// able to create databases and roles. The certificates are made with the
// test fixture's script in <build>/bench-tls.

#include "bench/BenchPg.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/data/SqlConnection.h"
#include "platform/remote/RemoteAppServer.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/RemoteService.h"
#include "server/Catalog.h"
#include "server/DemoData.h"
#include "server/Identity.h"
#include "server/NmPrgseServer.h"
#include "server/Schema.h"
#include "server/remote/PgSessions.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using rtl::Variant;

const QString kOperation = QStringLiteral("bench");
const QString kRole = QStringLiteral("znm_bench_remote");
const QString kPassword = QStringLiteral("clave-de-prueba-remota");

void Exec(const data::SqlConnection &c, const QString &sql)
{
    data::ExecChecked(c.Database(), sql, kOperation);
}

QString Tls(const char *name)
{
    return QStringLiteral(ZNM_BINARY_DIR "/bench-tls/") + QLatin1String(name);
}

// The database, the login and the service, made once for the program.
struct Setup
{
    data::ConnectionParams Admin; // the fixture's superuser
    data::ConnectionParams Session;
    std::unique_ptr<data::SqlConnection> Connection;
    std::unique_ptr<remote::RemoteService> Service;
    std::unique_ptr<remote::RemoteServer> Server;
    remote::ClientSettings Client;
    bool Ready = false;

    Setup()
    {
        if (!FindServer())
            return;
        QProcess certs;
        certs.start(QStringLiteral("bash"),
                    {QStringLiteral(ZNM_SOURCE_DIR "/tests/fixtures/tls/make_certs.sh"),
                     QStringLiteral(ZNM_BINARY_DIR "/bench-tls")});
        if (!certs.waitForFinished(60000) || certs.exitCode() != 0) {
            std::fprintf(stderr, "bench_remote: the certificates could not be made\n");
            return;
        }
        const QString name = QStringLiteral("znm_bench_remote_%1").arg(getpid());
        {
            data::ConnectionParams postgres = Admin;
            postgres.Database = QStringLiteral("postgres");
            data::SqlConnection server(postgres);
            Exec(server, QStringLiteral("DROP DATABASE IF EXISTS ") + name);
            Exec(server, QStringLiteral("CREATE DATABASE ") + name);
            Exec(server, QStringLiteral("DROP ROLE IF EXISTS ") + kRole);
            Exec(server, QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2' IN ROLE "
                                        "znm_password_login")
                             .arg(kRole, kPassword));
        }
        Admin.Database = name;
        Connection = std::make_unique<data::SqlConnection>(Admin);
        server::CreateSchema(*Connection);
        server::demo::LoadDemo(*Connection, server::demo::FullDemo());
        Exec(*Connection,
             QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                            "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) SELECT "
                            "'B', TIMESTAMP '2026-01-01', 'A', 1, 77, 'B', 'ZNmPrgse', TIMESTAMP "
                            "'2026-01-01', 1, 'Error de la fila ' || n FROM "
                            "generate_series(1, 100000) n"));
        Session = Admin;
        Session.UserName = kRole;
        Session.Password = kPassword;

        data::ConnectionParams database = Admin;
        database.UserName.clear();
        remote::ServiceOptions options;
        options.ProgId = server::kNmPrgseProgId;
        options.ClassId = server::kNmPrgseClassId;
        options.MaxSessions = 100000;
        Service =
            std::make_unique<remote::RemoteService>(server::PgSessionFactory(database), options);
        remote::ServerSettings listen;
        listen.Listen = QStringLiteral("127.0.0.1:0");
        listen.CertFile = Tls("server.crt");
        listen.KeyFile = Tls("server.key");
        Server = std::make_unique<remote::RemoteServer>(listen, *Service);
        Client.Addresses << QStringLiteral("localhost:%1").arg(Server->Port());
        Client.CAFile = Tls("ca.crt");
        Ready = true;
    }

    ~Setup()
    {
        Server.reset();
        Service.reset();
        Connection.reset();
        if (!Ready)
            return;
        try {
            data::ConnectionParams postgres = Admin;
            postgres.Database = QStringLiteral("postgres");
            data::SqlConnection server(postgres);
            Exec(server, QStringLiteral("DROP DATABASE ") + Admin.Database);
            Exec(server, QStringLiteral("DROP ROLE ") + kRole);
        } catch (const rtl::Exception &e) {
            std::fprintf(stderr, "bench_remote: %s\n", e.what());
        }
    }

    bool FindServer()
    {
        const std::optional<data::ConnectionParams> server = benchpg::Server("bench_remote");
        if (!server) {
            std::fprintf(stderr, "bench_remote: nothing to measure\n");
            return false;
        }
        Admin = *server;
        return true;
    }

    // The new sequence gone again, so that the next run copies afresh.
    void DeleteSequence(int32_t sequence)
    {
        QStringList tables = server::BudgetTableNames();
        std::reverse(tables.begin(), tables.end()); // details before the header
        for (const QString &table : tables)
            Exec(*Connection,
                 QStringLiteral("DELETE FROM %1 WHERE SEC_PRES = %2").arg(table).arg(sequence));
    }
};

Setup &TheSetup()
{
    static Setup setup;
    return setup;
}

void BatchRun(benchmark::State &state, appserver::IAppServer &server)
{
    Setup &s = TheSetup();
    for (auto _ : state) {
        for (const QString &table : server::BudgetTableNames()) {
            Variant output;
            QString errorText;
            const Variant params(QList<Variant>{Variant(table), Variant(int16_t(1)),
                                                Variant(int16_t(2026)), Variant(int32_t(1)),
                                                Variant(int32_t(2))});
            if (server.ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output,
                                          errorText) != 0) {
                state.SkipWithError(errorText.toStdString().c_str());
                return;
            }
        }
        state.PauseTiming();
        s.DeleteSequence(2);
        state.ResumeTiming();
    }
}

void Fetch(benchmark::State &state, appserver::IAppServer &server)
{
    data::TParams params;
    params.CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"), data::ptInput)
        ->SetAsSmallInt(1);
    params.CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP"), data::ptInput)
        ->SetAsInteger(77);
    for (auto _ : state) {
        data::TDataSet rows;
        server.ProviderGetData(QStringLiteral("DtsPGnDloge"), QString(), params, rows);
        rows.Open();
        if (rows.RecordCount() != 100000) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

#define ZNM_NEEDS_SETUP(state)                                                                     \
    if (!TheSetup().Ready) {                                                                       \
        state.SkipWithError("no PostgreSQL server");                                               \
        return;                                                                                    \
    }

void BM_RemoteBatchRun(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    remote::RemoteAppServer client(TheSetup().Client, kRole, kPassword);
    BatchRun(state, client);
}

void BM_RemoteBatchRun_Baseline(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    auto server = server::CreateNmPrgseServer(server::kNmPrgseProgId, TheSetup().Session);
    BatchRun(state, *server);
}

void BM_RemoteFetch100k(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    remote::RemoteAppServer client(TheSetup().Client, kRole, kPassword);
    Fetch(state, client);
}

void BM_RemoteFetch100k_Baseline(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    auto server = server::CreateNmPrgseServer(server::kNmPrgseProgId, TheSetup().Session);
    Fetch(state, *server);
}

void BM_RemoteConnect(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    for (auto _ : state)
        remote::RemoteAppServer client(TheSetup().Client, kRole, kPassword);
}

void BM_RemoteConnect_Baseline(benchmark::State &state)
{
    ZNM_NEEDS_SETUP(state);
    for (auto _ : state)
        server::CreateNmPrgseServer(server::kNmPrgseProgId, TheSetup().Session);
}

} // namespace

BENCHMARK(BM_RemoteBatchRun)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteBatchRun_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteFetch100k)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteFetch100k_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteConnect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteConnect_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
