// znm-host refusing a run, as a person meets it: the program started, the
// module loaded on a small SQLite demo database, the form's answer to a
// year that is not a number, the end. Beside it, a Qt Widgets program that
// only starts its QApplication and ends (qt_minimal). Both run as child
// processes on the offscreen platform; the time of an iteration is the
// child's CPU time (user + system, from wait4), which a loaded machine
// changes far less than the wall clock. The wall clock per run is kept as
// the counter wall_ms.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct ChildRun
{
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int status = -1;
};

// Runs argv with the given environment, output to /dev/null.
ChildRun Spawn(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        run.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// A scratch folder with a small demo database and the environment both
// programs run in: offscreen, no settings file of the machine.
struct Setting
{
    QTemporaryDir dir;
    std::string database;
    std::vector<std::string> env;

    Setting()
    {
        const std::string root = dir.path().toStdString();
        database = root + "/demo.sqlite";
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        for (char **e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("ZNM_DB_PASSWORD=", 0) != 0)
                env.push_back(v);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("XDG_CONFIG_HOME=" + root + "/config");
        env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
        const ChildRun made =
            Spawn({ZNM_DEMODB_EXE, "--driver", "SQLite", "--database", database, "--small"}, env);
        if (made.status != 0) {
            std::fprintf(stderr, "znm-demodb failed (%d)\n", made.status);
            std::exit(1);
        }
    }
};

Setting &TheSetting()
{
    static Setting setting;
    return setting;
}

void Measure(benchmark::State &state, const std::vector<std::string> &args, int expected)
{
    const Setting &s = TheSetting();
    double wall = 0;
    for (auto _ : state) {
        const ChildRun run = Spawn(args, s.env);
        if (run.status != expected) {
            state.SkipWithError("unexpected exit status");
            return;
        }
        state.SetIterationTime(run.cpuSeconds);
        wall += run.wallSeconds;
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
}

void BM_HostRefusal(benchmark::State &state)
{
    // Status 2: "Formato de Año de Presupuesto No Válido", nothing run.
    Measure(state,
            {ZNM_HOST_EXE, "--database", TheSetting().database, "--year", "dosmil", "--from", "1",
             "--to", "2"},
            2);
}

void BM_HostRefusal_Baseline(benchmark::State &state)
{
    Measure(state, {ZNM_QT_MINIMAL_EXE}, 0);
}

// Alternated, so that a change in the machine's load falls on both sides.
BENCHMARK(BM_HostRefusal_Baseline)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRefusal)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRefusal)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRefusal_Baseline)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
