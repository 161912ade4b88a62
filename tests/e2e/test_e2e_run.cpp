// The budget sequence generation end to end: the module opened with dlopen
// and loaded as a host loads it, on a real database with the demo budget,
// driven through its form's widgets on the offscreen platform. Engine:
// ZNM_E2E_ENGINE (SQLite or PG).

#include "apps/znm-host/BatchRun.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/TestDatabase.h"

#include "platform/ui/MessageBox.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

using e2e::BudgetRows;
using e2e::BudgetTables;
using e2e::LoadedModule;
using e2e::RunRecord;

// Texts() is compared with a list holding just one of these two, so a missing, extra or different
// message fails the check.
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kFailure = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
// Company and year select the demo budget that BudgetRows reads back. The tests type the year into
// the form as the text "2026", so changing kYear means changing those strings too.
constexpr int kCompany = 1;
constexpr int kYear = 2026;

// Fixture giving each test its own demo database and its own fault plan. The plan is registered
// for the server's ProgID, which lets a test count or fail the server calls the module makes while
// it is driven only through its form.
class GenerationRun : public testing::TestWithParam<data::Engine>
{
protected:
    GenerationRun()
        : m_db(GetParam(), znmtest::Content::Demo), m_plan(std::make_shared<znmtest::FaultPlan>()),
          m_scope(server::kNmPrgseProgId, m_plan)
    {
    }

    // Each of the nine tables holds, under `sequence`, the rows of
    // sequence 1 (all columns but the sequence and the audit columns),
    // or nothing for the tables in `empty`.
    void ExpectCopied(int sequence, const QStringList &empty = {})
    {
        // An ASSERT in here leaves only this helper, not the calling test; the remaining tables
        // are then not compared.
        for (const QString &table : BudgetTables()) {
            SCOPED_TRACE(table.toStdString());
            const QStringList source = BudgetRows(m_db.Connection(), table, kCompany, kYear, 1);
            // Without this check an empty source would equal an empty copy, and a run that copied
            // nothing would pass.
            ASSERT_FALSE(source.isEmpty()) << "the demo budget has rows in every table";
            const QStringList copy =
                BudgetRows(m_db.Connection(), table, kCompany, kYear, sequence);
            // A table listed in `empty` must have no rows at all under the sequence, so a partly
            // copied table fails as well.
            if (empty.contains(table))
                EXPECT_TRUE(copy.isEmpty());
            else
                EXPECT_EQ(copy, source);
        }
    }

    // The plan is created with the fixture, so the count starts at zero for each test and adds up
    // over all the runs made within it.
    int GenerarDatosCalls() const { return m_plan->Calls(QStringLiteral("GenerarDatos")); }

    // Members are built in this order and destroyed in reverse: the plan must exist before the
    // scope that takes it, and the scope ends before the database goes.
    znmtest::TestDatabase m_db;
    std::shared_ptr<znmtest::FaultPlan> m_plan; // counts the calls, fails those armed
    znmtest::FaultPlanScope m_scope;
};

// No fault is armed here; the plan serves only to count the calls.
TEST_P(GenerationRun, NineSuccessfulCallsCopyTheBudget)
{
    LoadedModule module(m_db.Params(), kCompany);
    EXPECT_FALSE(module.ErrorsEnabled());
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    const RunRecord run = module.Accept();

    EXPECT_EQ(run.Texts(), QStringList{kSuccess});
    EXPECT_EQ(run.Messages.front().Flags, ui::MB_OK);
    EXPECT_EQ(run.Messages.front().Caption, QStringLiteral("Nómina"));
    EXPECT_EQ(GenerarDatosCalls(), 9);
    // Fatal, because the lines below read the first progress state, which exists only if the
    // dialog was seen.
    ASSERT_TRUE(run.DialogSeen);
    EXPECT_EQ(run.LastCounter(), QStringLiteral("9/9 "));
    EXPECT_EQ(run.Progress.front().Headline, QStringLiteral("Procesando Información ..."));
    // Every table was shown on the dialog while its call ran.
    QStringList shown;
    // Several states can carry the same table's text, so only its first appearance is kept. The
    // order is kept too, which makes the comparison below also check that the tables run in
    // BudgetTables() order.
    for (const znmhost::ProgressState &s : run.Progress)
        if (!s.SubMessage.isEmpty() && !shown.contains(s.SubMessage))
            shown << s.SubMessage;
    QStringList expected;
    for (const QString &table : BudgetTables())
        expected << QStringLiteral("Procesando datos de %1 en el servidor").arg(table);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(run.DialogLeft) << "the dialog is freed at the end";
    EXPECT_FALSE(module.ErrorsEnabled());
    ExpectCopied(2);
}

TEST_P(GenerationRun, RefusedFourthTableIsReportedAndTheRestStillRun)
{
    const QString refusal = QStringLiteral("Tabla NM_PRECR bloqueada por otro proceso");
    // A refusal fails one call without ending the loop, unlike the thrown error of the next test.
    // With call 4 refused, calls 5 to 9 still go out: nine calls, eight counted as done, hence
    // "8/9 ".
    m_plan->Refuse(QStringLiteral("GenerarDatos"), 4, refusal);
    LoadedModule module(m_db.Params(), kCompany);
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    const RunRecord run = module.Accept();

    EXPECT_EQ(run.Texts(), QStringList{kFailure});
    EXPECT_EQ(GenerarDatosCalls(), 9) << "tables five to nine are still called";
    EXPECT_EQ(run.LastCounter(), QStringLiteral("8/9 "));
    EXPECT_FALSE(run.DialogLeft);
    EXPECT_TRUE(module.ErrorsEnabled());
    ExpectCopied(2, {QStringLiteral("NM_PRECR")});

    // The report, as a PDF read back, carries the server's text.
    const QString pdf = e2e::ScratchDir() + QStringLiteral("/errores.pdf");
    const QList<e2e::Message> shown = module.ReportToPdf(pdf);
    // The text after << is evaluated only when the check fails, that is, when the list has a first
    // element to show.
    EXPECT_TRUE(shown.isEmpty()) << shown.front().Text.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = e2e::PdfText(pdf);
    EXPECT_TRUE(text.contains(refusal)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Reporte de Errores :"))) << text.toStdString();
}

TEST_P(GenerationRun, ErrorOnTheThirdTableEndsTheLoop)
{
    // The third call throws after two tables have been copied, so the count of calls stops at 3
    // while the counter stops at "2/9 ".
    m_plan->Throw(QStringLiteral("GenerarDatos"), 3,
                  QStringLiteral("Conexión perdida con el servidor"));
    LoadedModule module(m_db.Params(), kCompany);
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    const RunRecord run = module.Accept();

    EXPECT_EQ(run.Texts(), QStringList{kFailure});
    EXPECT_EQ(GenerarDatosCalls(), 3) << "tables four to nine are not called";
    EXPECT_EQ(run.LastCounter(), QStringLiteral("2/9 "));
    EXPECT_FALSE(run.DialogLeft) << "the dialog is freed after an error too";
    EXPECT_EQ(e2e::ProgressDialogsAlive(), 0);
    EXPECT_TRUE(module.ErrorsEnabled());
    // mid(2) drops the two copied tables and keeps the third to the ninth. The third is included
    // because its call threw and must leave no rows.
    QStringList untouched = BudgetTables().mid(2);
    ExpectCopied(2, untouched);

    const QString pdf = e2e::ScratchDir() + QStringLiteral("/errores.pdf");
    module.ReportToPdf(pdf);
    EXPECT_TRUE(e2e::PdfText(pdf).contains(QStringLiteral("Conexión perdida con el servidor")));
}

TEST_P(GenerationRun, RefusedInputShowsItsMessageAndRunsNothing)
{
    // Each row spoils one field and leaves the others valid, so the message tells which check
    // refused it. In the last row the new sequence is 1, which the demo budget already holds.
    const struct
    {
        const char *name;
        QString year, previous, next, message;
    } rows[] = {
        {"year not a number", QStringLiteral("20x6"), QStringLiteral("1"), QStringLiteral("2"),
         QStringLiteral("Formato de Año de Presupuesto No Válido")},
        {"empty previous sequence", QStringLiteral("2026"), QString(), QStringLiteral("2"),
         QStringLiteral("Formato de Secuencial Anterior No Válido")},
        {"new sequence not a number", QStringLiteral("2026"), QStringLiteral("1"),
         QStringLiteral("dos"), QStringLiteral("Formato de Nuevo Secuencial No Válido")},
        {"new sequence exists", QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado")},
    };
    // One module serves all the rows, so a refusal must also leave the form ready for the next
    // input.
    LoadedModule module(m_db.Params(), kCompany);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        module.Fill(row.year, row.previous, row.next);
        const RunRecord run = module.Accept();
        EXPECT_EQ(run.Texts(), QStringList{row.message});
        // value(0) gives a default message when none was shown, so a row without a message fails
        // its checks and the loop goes on.
        EXPECT_EQ(run.Messages.value(0).Flags, ui::MB_OK | ui::MB_ICONSTOP);
        EXPECT_FALSE(run.DialogSeen) << "no dialog is created";
        EXPECT_FALSE(module.ErrorsEnabled());
    }
    // Checked once after the loop: the total over the four refused inputs must still be zero.
    EXPECT_EQ(GenerarDatosCalls(), 0);
    ExpectCopied(2, BudgetTables());
}

// The host's batch mode: the error report is written beside the file and
// renamed over it once complete, so a report that fails keeps the earlier
// one whole, and leaves nothing else behind.
TEST_P(GenerationRun, BatchReportThatFailsKeepsTheEarlierReport)
{
    const QString dir = e2e::ScratchDir();
    const QString pdf = dir + QStringLiteral("/errores.pdf");
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("el reporte anterior");
    }
    // The refused table makes the run end with errors, which is what leads the batch run to the
    // report that fails below.
    m_plan->Refuse(QStringLiteral("GenerarDatos"), 4, QStringLiteral("Tabla bloqueada"));
    LoadedModule module(m_db.Params(), kCompany);
    // Temporary streams receive what the batch run prints; tmpfile removes each one when it is
    // closed.
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    ASSERT_TRUE(out && err);
    {
        // The inner scope ends the BatchRun before the streams it was given are closed.
        znmhost::BatchRun run(module.Form(), out, err);
        // The report's server lines cannot be read.
        m_plan->Throw(QStringLiteral("DtsPGnDloge"), znmtest::FaultPlan::EveryCall,
                      QStringLiteral("Servidor de reportes caído"));
        EXPECT_THROW(
            run.Run({QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("4"), pdf}),
            std::exception);
    }
    std::fclose(out);
    std::fclose(err);
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("el reporte anterior"));
    // Hidden files are listed too, so a leftover temporary file would show up even under a name
    // starting with a dot.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("errores.pdf")});
}

// The same run with the report read: the entries printed as plain text,
// the PDF in place of the earlier file.
TEST_P(GenerationRun, BatchRunWithErrorsPrintsTheEntriesAndWritesTheReport)
{
    const QString dir = e2e::ScratchDir();
    const QString pdf = dir + QStringLiteral("/errores.pdf");
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("el reporte anterior");
    }
    // The refusal carries markup on purpose: the entry shown must come out as "Tabla bloqueada",
    // without the tags.
    m_plan->Refuse(QStringLiteral("GenerarDatos"), 4, QStringLiteral("<b>Tabla bloqueada</b>"));
    LoadedModule module(m_db.Params(), kCompany);
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    ASSERT_TRUE(out && err);
    znmhost::BatchRun run(module.Form(), out, err);
    // Table errors alone are reported through the return value; the exception of the previous test
    // came from the report that could not be read.
    EXPECT_EQ(run.Run({QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("4"), pdf}),
              znmhost::kFinishedWithErrors);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(run.ErrorEntriesShown(), QStringList{QStringLiteral("Tabla bloqueada")});
    EXPECT_TRUE(e2e::PdfText(pdf).contains(QStringLiteral("Tabla bloqueada")));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("errores.pdf")});
}

TEST_P(GenerationRun, CleanRunAfterAFailingOneDisablesTheErrorsButton)
{
    // Armed once, for the fourth call only, so the later run into sequence 3 meets no fault and
    // can be clean.
    m_plan->Refuse(QStringLiteral("GenerarDatos"), 4, QStringLiteral("Tabla bloqueada"));
    LoadedModule module(m_db.Params(), kCompany);
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(module.Accept().Texts(), QStringList{kFailure});
    EXPECT_TRUE(module.ErrorsEnabled());

    // A refused input in between leaves the button as it was. The refused
    // table left the sequence incomplete: the form offers to complete it
    // first, and the default answer declines.
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    const QStringList refused = module.Accept().Texts();
    // Fatal, since both entries are indexed next: first the question about completing the
    // sequence, then the refusal that follows from declining it.
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("faltan los datos de NM_PRECR")));
    EXPECT_EQ(refused[1], QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado"));
    EXPECT_TRUE(module.ErrorsEnabled());

    // Sequence 2 now holds eight of the nine tables, so the clean run needs a number not yet used.
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("3"));
    const RunRecord clean = module.Accept();
    EXPECT_EQ(clean.Texts(), QStringList{kSuccess});
    EXPECT_EQ(clean.LastCounter(), QStringLiteral("9/9 "));
    EXPECT_FALSE(module.ErrorsEnabled());
    ExpectCopied(3);
}

TEST_P(GenerationRun, CancellingTheDialogDoesNotStopTheRun)
{
    LoadedModule module(m_db.Params(), kCompany);
    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    bool clicked = false;
    bool hiddenByCancel = false;
    // The first callback answers the messages, yes to the cancel question and OK to the rest; the
    // second watches each progress state and does the clicking.
    const RunRecord run = module.Accept(
        [](const e2e::Message &m) {
            return m.Text == QLatin1String("Esta seguro de cancelar el proceso?") ? ui::IDYES
                                                                                  : ui::IDOK;
        },
        [&](const znmhost::ProgressState &s, QWidget &dialog) {
            // The user clicks "Cancelar" while the third table is under way.
            if (clicked || !s.SubMessage.contains(QLatin1String("NM_PRECC")))
                return;
            // Set before the click, so that a state arriving while the click is being handled
            // cannot click again.
            clicked = true;
            dialog.findChild<QAbstractButton *>(QStringLiteral("BtnCancel"))->click();
            // click() returns after its handlers have run, the confirmation included, so
            // visibility read here shows the effect of the cancel.
            hiddenByCancel = !dialog.isVisible();
        });

    // If the click never happened, the rest would only repeat the plain successful run and prove
    // nothing about cancelling.
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(hiddenByCancel);
    ASSERT_EQ(run.Messages.size(), 2);
    EXPECT_EQ(run.Messages[0].Text, QStringLiteral("Esta seguro de cancelar el proceso?"));
    EXPECT_EQ(run.Messages[0].Flags, 36);
    EXPECT_EQ(run.Messages[1].Text, kSuccess);
    // Cancelling only hides the dialog: all nine calls are made, the success message still follows
    // the question, and the budget is copied whole.
    EXPECT_EQ(GenerarDatosCalls(), 9);
    EXPECT_FALSE(run.DialogLeft);
    ExpectCopied(2);
}

// One engine per program (ZNM_E2E_ENGINE), so that the PostgreSQL program
// alone carries the pg label and fixture; the engine prefixes the names.
INSTANTIATE_TEST_SUITE_P(ZNM_E2E_ENGINE, GenerationRun,
                         testing::Values(data::EngineOf(QStringLiteral(ZNM_E2E_ENGINE_NAME))),
                         znmtest::EngineName);

} // namespace
