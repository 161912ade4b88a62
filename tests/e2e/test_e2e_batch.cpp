// znm-host's batch mode run as a real process on a real database: exit
// status, the final message on standard output, progress and refusals on
// standard error, the error report as PDF. Engine: ZNM_E2E_ENGINE.

#include "tests/e2e/E2eSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one run of the host left behind. On a terminal, Status stays -1 when no child could be
// started, is 127 when the host could not be executed and -2 when it did not exit normally.
struct Outcome
{
    int Status = -1;
    QString Out;
    QString Err;

    // Qt may put diagnostics of its own first; the host's message is last.
    QString LastErrLine() const
    {
        // Skipping empty parts drops the piece after the final newline: "a\nb\n" gives "b", not an
        // empty string.
        const QStringList lines = Err.split(u'\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.back();
    }
};

// GoogleTest builds a new fixture for each test, so runs within one test share m_db and see each
// other's budgets. Several tests rely on that, by running the host twice or by comparing rows
// afterwards.
class HostBatch : public testing::TestWithParam<data::Engine>
{
protected:
    HostBatch() : m_db(GetParam(), znmtest::Content::Demo) {}

    // The session options of the test database.
    QStringList SessionOptions() const
    {
        const data::ConnectionParams &p = m_db.Params();
        QStringList o{QStringLiteral("--driver"),   p.DriverID,
                      QStringLiteral("--database"), p.Database,
                      QStringLiteral("--company"),  QStringLiteral("1"),
                      QStringLiteral("--user"),     QStringLiteral("LOTES")};
        // A server or database user is passed only when the test database has one. The port is
        // joined to the server as "name:port", or left off when it is 0.
        if (!p.Server.isEmpty())
            o << QStringLiteral("--server")
              << (p.Port > 0 ? QStringLiteral("%1:%2").arg(p.Server).arg(p.Port) : p.Server);
        if (!p.UserName.isEmpty())
            o << QStringLiteral("--db-user") << p.UserName;
        return o;
    }

    QProcessEnvironment HostEnvironment() const
    {
        // Everything not changed below is inherited from the test program.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No settings file of the machine; no password (the fixture trusts).
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_scratch + QStringLiteral("/xdg"));
        env.remove(QStringLiteral("ZNM_DB_PASSWORD"));
        return env;
    }

    // Standard error goes to errFile when one is named (a log, not a pipe).
    Outcome Run(const QStringList &arguments, const QString &errFile = QString())
    {
        znmtest::RunOptions options;
        options.Environment = HostEnvironment();
        options.ErrorFile = errFile;
        // Err is filled in both cases: with errFile set, the caller still finds the log's text
        // there.
        const znmtest::ProgramRun run =
            znmtest::RunProgram(QStringLiteral(ZNM_HOST_EXE), arguments, options);
        Outcome o;
        o.Status = run.Status;
        o.Out = QString::fromLocal8Bit(run.Out);
        o.Err = QString::fromLocal8Bit(run.Err);
        return o;
    }

    // znm-host on a pseudo-terminal of the given width: everything it wrote
    // there (standard output and error both) and its exit status.
    Outcome RunOnTerminal(const QStringList &arguments, int columns)
    {
        QList<QByteArray> env;
        QProcessEnvironment e = HostEnvironment();
        // A terminal on standard input: no prompt for the password.
        e.insert(QStringLiteral("ZNM_DB_PASSWORD"), QString());
        for (const QString &v : e.toStringList())
            env << v.toLocal8Bit();
        QList<QByteArray> args{QByteArrayLiteral(ZNM_HOST_EXE)};
        for (const QString &a : arguments)
            args << a.toLocal8Bit();
        // These vectors only point into args and env, so both lists must stay alive and unchanged
        // until execve. They are built before the fork because the child should do as little as
        // possible between fork and exec.
        std::vector<char *> argv, envp;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        // execve finds the end of each array by its null pointer.
        argv.push_back(nullptr);
        for (QByteArray &v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        // The size is given to forkpty, so the terminal already has its width when the host first
        // asks for it.
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        int master = -1;
        // The child gets the new terminal as its standard input, output and error; the parent
        // keeps the master side.
        const pid_t child = forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            // Reached only when execve fails. _exit skips the exit handlers and stream buffers
            // copied from the test program, which must not run or be flushed a second time.
            _exit(127);
        }
        Outcome o;
        if (child < 0)
            return o;
        QByteArray all;
        char buffer[4096];
        // Reads until the child's side is closed, which Linux reports on the master as an error
        // rather than as end of file; an interrupted read is simply repeated. This has to come
        // before waitpid: a child blocked on a full terminal buffer would never exit.
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
            if (n > 0)
                all.append(buffer, n);
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        o.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        // The terminal turns each "\n" into "\r\n", so this text cannot be compared as exactly as
        // the output of Run.
        o.Out = QString::fromLocal8Bit(all);
        return o;
    }

    // `more` comes last, after the session options and the three values.
    Outcome RunBatch(const QString &year, const QString &from, const QString &to,
                     const QStringList &more = {})
    {
        return Run(SessionOptions() +
                   QStringList{QStringLiteral("--year"), year, QStringLiteral("--from"), from,
                               QStringLiteral("--to"), to} +
                   more);
    }

    znmtest::TestDatabase m_db;
    // GoogleTest sets the current test before it constructs the fixture, so ScratchDir already
    // names the folder after this test.
    QString m_scratch = e2e::ScratchDir();
};

// The exit statuses expected in these tests are 0 for success, 1 for a run that ended with errors,
// 2 for refused input or usage and 3 for a module that cannot be loaded.
TEST_P(HostBatch, SuccessThenTheSameSequenceIsRefused)
{
    const Outcome ok = RunBatch(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(ok.Status, 0) << ok.Err.toStdString();
    EXPECT_EQ(ok.Out, QStringLiteral("Proceso Terminado Exitosamente\n"));
    EXPECT_TRUE(ok.Err.contains(QStringLiteral("Procesando Información ...")));
    EXPECT_TRUE(ok.Err.contains(QStringLiteral("Procesando datos de NM_PREIN en el servidor")));
    // The leading newline requires the closing count to stand on a line of its own.
    EXPECT_TRUE(ok.Err.contains(QStringLiteral("\nCompletado: 9/9\n"))) << ok.Err.toStdString();
    // Sequence 2 was made from sequence 1, and BudgetRows leaves out the sequence column, so the
    // two lists must be equal.
    EXPECT_EQ(e2e::BudgetRows(m_db.Connection(), QStringLiteral("NM_PREIN"), 1, 2026, 2),
              e2e::BudgetRows(m_db.Connection(), QStringLiteral("NM_PREIN"), 1, 2026, 1));

    // The first run created sequence 2, so the same arguments now meet an existing one. This part
    // depends on the success above.
    const Outcome again =
        RunBatch(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(again.Status, 2);
    EXPECT_EQ(again.Out, QString());
    EXPECT_EQ(again.LastErrLine(),
              QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado"));
    EXPECT_FALSE(again.Err.contains(QStringLiteral("Procesando"))) << "no dialog";
}

TEST_P(HostBatch, SettingsFileAndTheWideLoad)
{
    // The same session from a settings file, loaded through ZOpLoadDllW.
    const data::ConnectionParams &p = m_db.Params();
    // SessionOptions is not used here: the connection, company and user reach the host through
    // this file alone.
    const QString ini = m_scratch + QStringLiteral("/host.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QString text =
        QStringLiteral("[Database]\nDriver=%1\nDatabase=%2\n").arg(p.DriverID, p.Database);
    if (!p.Server.isEmpty())
        text += QStringLiteral("Server=%1:%2\n").arg(p.Server).arg(p.Port);
    if (!p.UserName.isEmpty())
        text += QStringLiteral("User=%1\n").arg(p.UserName);
    text += QStringLiteral("[Session]\nCompany=1\nUser=INI\nSessionID=31\n");
    f.write(text.toUtf8());
    // Closing writes out what is still buffered, before the host opens the file.
    f.close();

    // The values are joined with "=" here, where RunBatch passes them as separate arguments, so
    // both spellings are exercised.
    const Outcome o =
        Run({QStringLiteral("--config"), ini, QStringLiteral("--wide"),
             QStringLiteral("--year=2026"), QStringLiteral("--from=1"), QStringLiteral("--to=5")});
    EXPECT_EQ(o.Status, 0) << o.Err.toStdString();
    EXPECT_EQ(o.Out, QStringLiteral("Proceso Terminado Exitosamente\n"));
    EXPECT_EQ(e2e::BudgetRows(m_db.Connection(), QStringLiteral("NM_PREPA"), 1, 2026, 5),
              e2e::BudgetRows(m_db.Connection(), QStringLiteral("NM_PREPA"), 1, 2026, 1));
}

TEST_P(HostBatch, RunWithErrorsPrintsItsEntriesAndWritesTheReport)
{
    // A previous sequence that does not exist: every table is refused by
    // the server, and the run ends with errors.
    const QString pdf = m_scratch + QStringLiteral("/errores.pdf");
    // Sequence 77 is well formed, so the input is accepted and the run starts; the failure comes
    // from the tables, hence status 1 and not 2.
    const Outcome o = RunBatch(QStringLiteral("2026"), QStringLiteral("77"), QStringLiteral("3"),
                               {QStringLiteral("--report"), pdf});
    EXPECT_EQ(o.Status, 1) << o.Err.toStdString();
    EXPECT_EQ(o.Out, QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique\n"));
    // After the progress: each refusal as plain text, naming its table, and
    // where the report went.
    QString entries;
    // Built in the order of BudgetTables, so the comparison below checks the order of the entries
    // as well as their text.
    for (const QString &table : e2e::BudgetTables())
        entries += QStringLiteral("Tabla %1: no existe el secuencial 77 del presupuesto 2026 de la "
                                  "empresa 1\n")
                       .arg(table);
    // Only the end is compared, since Qt may print diagnostics first. The count is 0/9 because no
    // table was completed.
    EXPECT_TRUE(o.Err.endsWith(QStringLiteral("Completado: 0/9\n") + entries +
                               QStringLiteral("Reporte de errores: %1\n").arg(pdf)))
        << o.Err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << o.Err.toStdString();
    const QString text = e2e::PdfText(pdf);
    // One line per refused table, each naming it.
    EXPECT_EQ(text.count(QStringLiteral("no existe el secuencial 77 del presupuesto 2026")), 9)
        << text.toStdString();
    for (const QString &table : e2e::BudgetTables())
        EXPECT_TRUE(text.contains(QStringLiteral("Tabla %1:").arg(table))) << table.toStdString();
    // Hidden files are listed too, so a leftover under a dotted name would show. Folders are not,
    // so an xdg folder would not disturb the comparison.
    EXPECT_EQ(QDir(m_scratch).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("errores.pdf")})
        << "no temporary file left";

    // Without --report: the entries, then the hint.
    const Outcome plain =
        RunBatch(QStringLiteral("2026"), QStringLiteral("77"), QStringLiteral("3"));
    // Sequence 3 can be asked for again because the failed run did not leave it behind: the status
    // is 1 once more, not the 2 of an existing sequence.
    EXPECT_EQ(plain.Status, 1);
    EXPECT_TRUE(plain.Err.endsWith(
        entries +
        QStringLiteral("Con --report ARCHIVO se escribe el reporte de errores en PDF.\n")))
        << plain.Err.toStdString();
}

TEST_P(HostBatch, RefusedInputAndUsage)
{
    // The word gets past the command line and is refused with a message about the year's format,
    // unlike the company below, which ends in a usage error.
    const Outcome year =
        RunBatch(QStringLiteral("dosmil"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(year.Status, 2);
    EXPECT_EQ(year.Out, QString());
    EXPECT_EQ(year.LastErrLine(), QStringLiteral("Formato de Año de Presupuesto No Válido"));

    // SessionOptions has already given company 1; the option appended here is the one that fails.
    const Outcome usage = Run(SessionOptions() << QStringLiteral("--company=uno"));
    EXPECT_EQ(usage.Status, 2);
    EXPECT_TRUE(usage.Err.contains(QStringLiteral("--help"))) << usage.Err.toStdString();

    // Status 3 keeps a module that could not be loaded apart from refused input, and the message
    // must name the path that was tried.
    const Outcome missing = Run(SessionOptions() << QStringLiteral("--module=/nonexistent.so")
                                                 << QStringLiteral("--batch"));
    EXPECT_EQ(missing.Status, 3);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("/nonexistent.so")));
}

// Written to a log: plain lines, one per table, no bar being redrawn and no
// line for the dialog's empty start.
TEST_P(HostBatch, ProgressToAFileIsOneLinePerTable)
{
    const QString log = m_scratch + QStringLiteral("/progreso.txt");
    const Outcome o =
        Run(SessionOptions() + QStringList{QStringLiteral("--year=2026"),
                                           QStringLiteral("--from=1"), QStringLiteral("--to=2")},
            log);
    // An assertion, because after a failed run the comparison of the log would only add noise.
    ASSERT_EQ(o.Status, 0) << o.Err.toStdString();
    QString expected = QStringLiteral("Procesando Información ...\n");
    // Tables are numbered from 1 in processing order: i = 0 gives "[1/9]" and i = 8 gives "[9/9]".
    for (int i = 0; i < e2e::BudgetTables().size(); ++i)
        expected += QStringLiteral("[%1/9] Procesando datos de %2 en el servidor\n")
                        .arg(i + 1)
                        .arg(e2e::BudgetTables()[i]);
    expected += QStringLiteral("Completado: 9/9\n");
    // Qt may put diagnostics of its own first.
    EXPECT_TRUE(o.Err.endsWith(expected)) << o.Err.toStdString();
    // A carriage return would mean that a line was being redrawn, which makes a log unreadable.
    EXPECT_FALSE(o.Err.contains(u'\r'));
    EXPECT_FALSE(o.Err.contains(QStringLiteral("0/0")));
}

// On a terminal the bar is one line rewritten in place, never wider than
// the terminal, so that it never wraps.
TEST_P(HostBatch, ProgressOnATerminalFitsItsWidth)
{
    // Each pass needs a target sequence of its own, 10 and then 11, because an existing one is
    // refused.
    int sequence = 10;
    for (const int columns : {60, 120}) {
        SCOPED_TRACE(columns);
        const Outcome o =
            RunOnTerminal(SessionOptions() + QStringList{QStringLiteral("--year=2026"),
                                                         QStringLiteral("--from=1"),
                                                         QStringLiteral("--to=%1").arg(sequence++)},
                          columns);
        ASSERT_EQ(o.Status, 0) << o.Out.toStdString();
        // Every state drawn, as the terminal shows it once its line is cleared.
        const QStringList drawn =
            o.Out.split(QRegularExpression(QStringLiteral("\r\x1b\\[K|\r?\n")));
        int bars = 0;
        for (const QString &line : drawn) {
            if (line.startsWith(QStringLiteral("QStandardPaths:")))
                continue; // Qt's own diagnostic
            // Strictly less, so the last column stays free and the cursor never moves on to the
            // next line.
            EXPECT_LT(line.size(), columns) << line.toStdString();
            bars += line.startsWith(u'[');
        }
        // Eighteen is twice the nine tables; it is a lower limit, so further redraws do not fail
        // the test.
        EXPECT_GE(bars, 18) << o.Out.toStdString();
        const QString last = QStringLiteral("] 8/9 Procesando datos de NM_PREIN en el servidor");
        const int bar = columns == 120 ? 30 : 15;
        // Integer division rounds down: a bar of 30 has 240 / 9 = 26 marks and 4 spaces, a bar of
        // 15 has 120 / 9 = 13 marks and 2 spaces.
        const int filled = bar * 8 / 9;
        const QString full =
            QStringLiteral("[%1%2%3").arg(QString(filled, u'#'), QString(bar - filled, u' '), last);
        // The whole line is 1 + bar + 49 characters. At 120 columns that is 80, which fits in 119
        // and stays whole; at 60 it is 65 and is cut to 59.
        EXPECT_TRUE(o.Out.contains(full.left(columns - 1))) << o.Out.toStdString();
        EXPECT_EQ(o.Out.contains(full), columns == 120) << "cut only when it does not fit";
        // When all tables are done the bar is full and no table name follows the count.
        EXPECT_TRUE(o.Out.contains(QStringLiteral("[%1] 9/9").arg(QString(bar, u'#'))));
        EXPECT_FALSE(o.Out.contains(QStringLiteral("0/0")));
        EXPECT_TRUE(o.Out.contains(QStringLiteral("Proceso Terminado Exitosamente")));
    }
}

TEST_P(HostBatch, ACompanyThatDoesNotExistIsRefusedAtStart)
{
    // Company 1 comes first from SessionOptions; the later --company=9 wins, as the message shows.
    const Outcome o =
        Run(SessionOptions() << QStringLiteral("--company=9") << QStringLiteral("--year=2026")
                             << QStringLiteral("--from=1") << QStringLiteral("--to=2"));
    EXPECT_EQ(o.Status, 2);
    EXPECT_EQ(o.Out, QString());
    EXPECT_EQ(o.LastErrLine(), QStringLiteral("No existe la empresa 9"));
    EXPECT_FALSE(o.Err.contains(QStringLiteral("Procesando"))) << "nothing ran";
}

// A mistyped SQLite path is refused by name and no empty database is left.
TEST(HostBatchSqlite, AMissingDatabaseFileIsRefusedAndNotCreated)
{
    const QString path = e2e::ScratchDir() + QStringLiteral("/no-existe.db");
    QFile::remove(path);
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ScratchDir empties the same folder once more, which loses nothing because no file has been
    // written there yet.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), e2e::ScratchDir() + QStringLiteral("/xdg"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(ZNM_HOST_EXE),
               {QStringLiteral("--driver"), QStringLiteral("SQLite"), QStringLiteral("--database"),
                path, QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--year"),
                QStringLiteral("2026"), QStringLiteral("--from"), QStringLiteral("1"),
                QStringLiteral("--to"), QStringLiteral("2")});
    // Ends the host's standard input, so that it cannot sit waiting for something to be typed.
    host.closeWriteChannel();
    // False after a minute without an exit, or when the host never started; the exit code would
    // mean nothing then.
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    // Trimming removes the final newline so that the path itself ends the text; diagnostics may
    // come before the message.
    EXPECT_TRUE(err.trimmed().endsWith(QStringLiteral("No existe la base de datos ") + path))
        << err.toStdString();
    // SQLite by default creates a missing file when it opens it, so the file's absence shows that
    // the host refused the path without opening it that way.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(HostBatch, ServerIdentityThroughBothForms)
{
    // No database, company or user is given: this option has to work without a session.
    const Outcome o = Run({QStringLiteral("--server-info")});
    EXPECT_EQ(o.Status, 0) << o.Err.toStdString();
    // The spaces are part of the check: three here and two after the longer name below put both
    // values in the same column.
    EXPECT_TRUE(o.Out.contains(QStringLiteral("getServerNameNet   ZNmPrgseBD.ZNmPrgse\n")));
    EXPECT_TRUE(o.Out.contains(QStringLiteral("getServerNameNetW  ZNmPrgseBD.ZNmPrgse\n")));
}

// One engine per program (ZNM_E2E_ENGINE), so that the PostgreSQL program
// alone carries the pg label and fixture; the engine prefixes the names.
INSTANTIATE_TEST_SUITE_P(ZNM_E2E_ENGINE, HostBatch,
                         testing::Values(data::EngineOf(QStringLiteral(ZNM_E2E_ENGINE_NAME))),
                         znmtest::EngineName);

} // namespace
