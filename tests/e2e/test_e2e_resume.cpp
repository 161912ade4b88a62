// Completing a sequence that an interrupted run left half done. Each table
// is copied in one transaction, so a run killed between two tables leaves
// the first k tables of the new sequence complete and the rest empty; the
// tests make that state for every boundary k (a run, then the tables after
// k emptied), and by killing real runs. Engine: ZNM_E2E_ENGINE.

#include "tests/e2e/E2eSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestDatabase.h"

#include "platform/ui/MessageBox.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

namespace {

using e2e::BudgetTables;

struct Outcome
{
    int Status = -1;
    QString Out;
    QString Err;
};

class Resume : public testing::TestWithParam<data::Engine>
{
protected:
    Resume() : m_db(GetParam(), znmtest::Content::Demo) {}

    QStringList Options(int to, bool resume) const
    {
        const data::ConnectionParams &p = m_db.Params();
        QStringList o{QStringLiteral("--driver"),   p.DriverID,
                      QStringLiteral("--database"), p.Database,
                      QStringLiteral("--company"),  QStringLiteral("1"),
                      QStringLiteral("--user"),     QStringLiteral("LOTES"),
                      QStringLiteral("--year"),     QStringLiteral("2026"),
                      QStringLiteral("--from"),     QStringLiteral("1"),
                      QStringLiteral("--to"),       QString::number(to)};
        if (!p.Server.isEmpty())
            o << QStringLiteral("--server")
              << (p.Port > 0 ? QStringLiteral("%1:%2").arg(p.Server).arg(p.Port) : p.Server);
        if (!p.UserName.isEmpty())
            o << QStringLiteral("--db-user") << p.UserName;
        if (resume)
            o << QStringLiteral("--resume");
        return o;
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_scratch + QStringLiteral("/xdg"));
        env.remove(QStringLiteral("ZNM_DB_PASSWORD"));
        return env;
    }

    // Started only: the caller kills it.
    void Start(QProcess &host, int to, bool resume) const
    {
        host.setProcessEnvironment(Environment());
        host.start(QStringLiteral(ZNM_HOST_EXE), Options(to, resume));
        host.closeWriteChannel();
    }

    Outcome Run(int to, bool resume)
    {
        znmtest::RunOptions options;
        options.Environment = Environment();
        const znmtest::ProgramRun run =
            znmtest::RunProgram(QStringLiteral(ZNM_HOST_EXE), Options(to, resume), options);
        return {run.Status, QString::fromLocal8Bit(run.Out), QString::fromLocal8Bit(run.Err)};
    }

    void Exec(const QString &sql)
    {
        QSqlQuery q(m_db.Connection().Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // The rows of a table in the sequence, with their audit time: what a
    // completed table must keep untouched.
    QString Stamp(const QString &table, int sequence)
    {
        QSqlQuery q(m_db.Connection().Database());
        const QString sql =
            QStringLiteral("SELECT COUNT(*), MAX(ACT_HORA) FROM %1 WHERE COD_EMPR = 1 "
                           "AND ANO_PRES = 2026 AND SEC_PRES = %2")
                .arg(table)
                .arg(sequence);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString() + u' ' + q.value(1).toString();
    }

    int Rows(const QString &table, int sequence)
    {
        return Stamp(table, sequence).section(u' ', 0, 0).toInt();
    }

    // Every table of the sequence holds the rows of sequence 1.
    void ExpectComplete(int sequence)
    {
        for (const QString &table : BudgetTables()) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_EQ(e2e::BudgetRows(m_db.Connection(), table, 1, 2026, sequence),
                      e2e::BudgetRows(m_db.Connection(), table, 1, 2026, 1));
        }
    }

    // Sequence `sequence` as a run killed after its first k tables leaves it.
    void Interrupted(int sequence, int k)
    {
        const Outcome full = Run(sequence, false);
        ASSERT_EQ(full.Status, 0) << full.Err.toStdString();
        for (int i = k; i < BudgetTables().size(); ++i)
            Exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = 1 AND ANO_PRES = 2026 AND "
                                "SEC_PRES = %2")
                     .arg(BudgetTables()[i])
                     .arg(sequence));
    }

    znmtest::TestDatabase m_db;
    QString m_scratch = e2e::ScratchDir();
};

TEST_P(Resume, EveryTableBoundaryIsCompletedWithoutTouchingTheCopiedTables)
{
    for (int k = 1; k < BudgetTables().size(); ++k) {
        SCOPED_TRACE("boundary after table " + std::to_string(k));
        const int sequence = 10 + k;
        ASSERT_NO_FATAL_FAILURE(Interrupted(sequence, k));
        QStringList before;
        for (int i = 0; i < k; ++i)
            before << Stamp(BudgetTables()[i], sequence);

        // Without --resume the question is answered no: refused as existing.
        const Outcome refused = Run(sequence, false);
        EXPECT_EQ(refused.Status, 2);
        EXPECT_TRUE(refused.Out.contains(QStringLiteral("quedó incompleto")));
        EXPECT_TRUE(refused.Err.contains(
            QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado")));
        EXPECT_EQ(Rows(BudgetTables()[k], sequence), 0);

        const Outcome resumed = Run(sequence, true);
        EXPECT_EQ(resumed.Status, 0) << resumed.Err.toStdString();
        EXPECT_TRUE(resumed.Out.endsWith(QStringLiteral("Proceso Terminado Exitosamente\n")))
            << resumed.Out.toStdString();
        // Only the empty tables were asked of the server.
        for (int i = 0; i < BudgetTables().size(); ++i)
            EXPECT_EQ(
                resumed.Err.contains(
                    QStringLiteral("Procesando datos de %1 en el servidor").arg(BudgetTables()[i])),
                i >= k)
                << BudgetTables()[i].toStdString();
        ExpectComplete(sequence);
        for (int i = 0; i < k; ++i)
            EXPECT_EQ(Stamp(BudgetTables()[i], sequence), before[i]) << "table " << i;
    }
}

TEST_P(Resume, ACompleteSequenceIsRefusedEvenWithResume)
{
    ASSERT_EQ(Run(2, false).Status, 0);
    const Outcome o = Run(2, true);
    EXPECT_EQ(o.Status, 2);
    EXPECT_FALSE(o.Out.contains(QStringLiteral("quedó incompleto")));
    EXPECT_TRUE(
        o.Err.contains(QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado")));
    EXPECT_FALSE(o.Err.contains(QStringLiteral("Procesando datos de")));
}

TEST_P(Resume, ANewSequenceRunsWholeWithResume)
{
    const Outcome o = Run(3, true);
    EXPECT_EQ(o.Status, 0) << o.Err.toStdString();
    ExpectComplete(3);
}

TEST_P(Resume, RunsKilledAtRandomMomentsAreCompleted)
{
    // Runs killed at random moments within the time a whole run last took,
    // until two kills have landed between copies. Wherever a kill lands,
    // each table is complete or empty, and an incomplete sequence can be
    // completed.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Run(39, false).Status, 0);
    qint64 whole = clock.elapsed();
    std::mt19937 random(std::random_device{}());

    int interrupted = 0;
    for (int attempt = 0, sequence = 40; attempt < 60 && interrupted < 2; ++attempt) {
        const int delay = std::uniform_int_distribution<int>(0, int(whole * 6 / 5))(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        QProcess host;
        clock.restart();
        Start(host, sequence, false);
        if (!host.waitForFinished(delay)) {
            ::kill(pid_t(host.processId()), SIGKILL);
            host.waitForFinished();
        } else {
            whole = clock.elapsed(); // the machine's pace now
        }
        int complete = 0;
        for (const QString &table : BudgetTables()) {
            const int rows = Rows(table, sequence);
            EXPECT_TRUE(rows == 0 || rows == Rows(table, 1)) << table.toStdString() << ": " << rows;
            complete += rows > 0 ? 1 : 0;
        }
        if (complete == 0)
            continue; // killed before the first copy: the sequence is still new
        if (complete < BudgetTables().size()) {
            ++interrupted;
            const Outcome resumed = Run(sequence, true);
            EXPECT_EQ(resumed.Status, 0) << resumed.Err.toStdString();
            ExpectComplete(sequence);
        }
        ++sequence;
    }
    EXPECT_GT(interrupted, 0) << "no kill landed between two copies";
}

TEST_P(Resume, TheFormAsksAndCompletesWhenTheUserSaysYes)
{
    ASSERT_NO_FATAL_FAILURE(Interrupted(5, 3));
    e2e::LoadedModule module(m_db.Params());

    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("5"));
    const e2e::RunRecord no = module.Accept();
    ASSERT_FALSE(no.Messages.isEmpty());
    EXPECT_TRUE(no.Messages.front().Text.contains(QStringLiteral("faltan los datos de NM_PRECR")));
    EXPECT_EQ(no.Messages.front().Flags & 0xF, ui::MB_YESNO);
    EXPECT_FALSE(no.DialogSeen) << "the default answer is no";
    EXPECT_EQ(Rows(QStringLiteral("NM_PRECR"), 5), 0);

    const e2e::RunRecord yes = module.Accept([](const e2e::Message &m) {
        return (m.Flags & 0xF) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
    });
    EXPECT_TRUE(yes.Texts().contains(QStringLiteral("Proceso Terminado Exitosamente")))
        << yes.Texts().join(u'|').toStdString();
    EXPECT_EQ(yes.LastCounter(), QStringLiteral("9/9 "));
    ExpectComplete(5);
}

INSTANTIATE_TEST_SUITE_P(Engines, Resume, testing::Values(data::Engine::ZNM_E2E_ENGINE),
                         znmtest::EngineName);

} // namespace
