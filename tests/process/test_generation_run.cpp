// The generation run on the demo database of each engine: the nine server
// calls, their parameters, the progress dialog as each message pump found
// it, the error log, the final message and the errors button.
#include "tests/process/ProcessFixture.h"
#include "tests/support/RunProgram.h"

#include "library/UGnLibre.h"
#include "platform/report/Report.h"
#include "process/ModuleReferences.h"
#include "process/UNmPrgse.h"
#include "progress/Uprogres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace processtest {
namespace {

// The order is that of the server calls, so a position here, counted from 1, is the call number
// given to the fault plan: 4 is NM_PRECR. NM_PREPA comes first because the other tables depend on
// its header row.
const QStringList kTables = {"NM_PREPA", "NM_PREAU", "NM_PRECC", "NM_PRECR", "NM_PREDC",
                             "NM_PRCCO", "NM_PREAD", "NM_PREEM", "NM_PREIN"};
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kFailure = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");

class RunTest : public ProcessTest
{
protected:
    // The error report goes to a PDF instead of a preview window.
    QString ReportToPdf()
    {
        // The name of a parameterized test contains a slash before the engine's name; replacing it
        // gives one flat folder for each test and engine.
        const QDir folder(
            QString::fromLocal8Bit(qgetenv("ZNM_TEST_TMP")) + QStringLiteral("/process/") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace(u'/', u'_'));
        EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("errores.pdf"));
        // Removes the file of an earlier execution, so that finding one later proves that this
        // test produced it.
        QFile::remove(path);
        DtmGnLibre->RptErrores->SetPreviewMode(report::TPreviewMode::ExportPdf);
        DtmGnLibre->RptErrores->SetPreviewPdfPath(path);
        return path;
    }
    static QString PdfText(const QString &path) { return znmtest::PdfText(path); }

    // The tables whose sub-message a pump showed, in order, once each.
    QStringList TablesShown() const
    {
        QStringList tables;
        for (const DialogSample &s : samples) {
            const QString prefix = QStringLiteral("Procesando datos de ");
            const QString suffix = QStringLiteral(" en el servidor");
            // Samples without a dialog have an empty sub-message and drop out here.
            if (s.SubMessage.startsWith(prefix) && s.SubMessage.endsWith(suffix)) {
                // Cuts out the middle: "Procesando datos de NM_PREPA en el servidor" has 43
                // characters, and 43 - 20 - 15 leaves the 8 of the name.
                const QString table = s.SubMessage.mid(
                    prefix.size(), s.SubMessage.size() - prefix.size() - suffix.size());
                // Several pumps may see the same table, so only a change of name adds an entry.
                if (tables.isEmpty() || tables.last() != table)
                    tables << table;
            }
        }
        return tables;
    }
    // The counter as the last pump with a dialog saw it.
    QString LastCounter() const
    {
        // Searches backwards past the samples taken when no dialog existed, whose counter is
        // empty.
        for (auto s = samples.rbegin(); s != samples.rend(); ++s)
            if (s->Identity)
                return s->Counter;
        return QString();
    }
    int DialogsSeen() const
    {
        // Identity keeps the address after the dialog is freed, which lets finished dialogs still
        // be counted.
        QSet<const void *> dialogs;
        for (const DialogSample &s : samples)
            if (s.Identity)
                dialogs << s.Identity;
        return int(dialogs.size());
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const ShownBox &box : shown)
            texts << box.Text;
        return texts;
    }
    // Every dialog the run showed is gone.
    bool DialogsFreed() const
    {
        // The guarded pointer turns null when its dialog is destroyed; samples that had no dialog
        // hold null from the start and pass.
        for (const DialogSample &s : samples)
            if (!s.Dialog.isNull())
                return false;
        return FrmProgress == nullptr;
    }
};

TEST_P(RunTest, NineSuccessfulCallsGenerateTheNewSequence)
{
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    EXPECT_EQ(TablesCalled(), kTables);
    // Equality here also shows that messages were pumped at least once while each table's text was
    // up.
    EXPECT_EQ(TablesShown(), kTables);
    for (const RemoteCall &call : calls) {
        SCOPED_TRACE(call.Params[0].ToString().toStdString());
        EXPECT_EQ(call.Function, QStringLiteral("GenerarDatos"));
        // Stops before the elements are indexed if the array has another length.
        ASSERT_EQ(call.Params.ArrayLength(), 5);
        // The elements are table, company, year, previous sequence and new sequence. The year
        // travels as 16 bits and the sequences as 32, so the kinds are checked apart from the
        // values.
        const rtl::VarType kinds[] = {rtl::VarType::String, rtl::VarType::Int32,
                                      rtl::VarType::Int16, rtl::VarType::Int32,
                                      rtl::VarType::Int32};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(call.Params[i].Type(), kinds[i]) << "element " << i;
        EXPECT_EQ(call.Params[1].ToInt32(), 1);
        EXPECT_EQ(call.Params[2].ToInt32(), 2026);
        EXPECT_EQ(call.Params[3].ToInt32(), 1);
        EXPECT_EQ(call.Params[4].ToInt32(), 2);
    }
    EXPECT_EQ(LastCounter(), QStringLiteral("9/9 "));
    EXPECT_EQ(DialogsSeen(), 1);
    EXPECT_TRUE(DialogsFreed());
    EXPECT_EQ(Messages(), QStringList{kSuccess});
    EXPECT_EQ(shown[0].Flags, ui::MB_OK);
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(DtmGnLibre->gBoIndErro);
    EXPECT_EQ(ClientErrors(), QStringList());

    for (const QString &table : kTables) {
        SCOPED_TRACE(table.toStdString());
        const std::vector<QStringList> previous = BudgetRows(table, 2026, 1);
        // Without this, two empty results would compare as equal and hide a table that was not
        // copied.
        EXPECT_FALSE(previous.empty());
        EXPECT_EQ(BudgetRows(table, 2026, 2), previous);
    }
}

TEST_P(RunTest, ARefusedTableIsRecordedAndTheRunGoesOn)
{
    // The fourth call is NM_PRECR. The blanks around the text are deliberate: the error list is
    // expected to hold it trimmed.
    plan->Refuse(QStringLiteral("GenerarDatos"), 4, QStringLiteral("  Tabla NM_PRECR bloqueada "));
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    EXPECT_EQ(TablesCalled(), kTables);
    // The counter counts successes, not attempts: nine calls with one refused give 8/9.
    EXPECT_EQ(LastCounter(), QStringLiteral("8/9 "));
    EXPECT_TRUE(DialogsFreed());
    EXPECT_EQ(ClientErrors(), QStringList{"Tabla NM_PRECR bloqueada"});
    EXPECT_EQ(Messages(), QStringList{kFailure});
    EXPECT_TRUE(form->BitBtnErrores->isEnabled());
    EXPECT_TRUE(BudgetRows(QStringLiteral("NM_PRECR"), 2026, 2).empty());
    // NM_PREIN is the last table, so its full copy shows that the run went on to the end after the
    // refusal.
    EXPECT_EQ(BudgetRows(QStringLiteral("NM_PREIN"), 2026, 2),
              BudgetRows(QStringLiteral("NM_PREIN"), 2026, 1));

    // The errors button shows the run's report under the company's header.
    const QString pdf = ReportToPdf();
    // ReportToPdf has to come before the click, since it switches the report from its window to
    // the file.
    form->BitBtnErrores->click();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << Messages().join(u'\n').toStdString();
    const QString text = PdfText(pdf);
    for (const QString &expected :
         {QStringLiteral("COMPAÑÍA ANDINA DE SERVICIOS S.A."), QStringLiteral("NIT: 900123456-7"),
          QStringLiteral("Reporte de Errores :"), QStringLiteral("Tabla NM_PRECR bloqueada"),
          QStringLiteral("ZNmPrgse"), QStringLiteral("Usuario: ADMIN")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
}

// The report's server part shows the run's lines of the session's company
// (the client-only start takes the company from the session), not those of
// company 0.
TEST_P(RunTest, TheErrorReportShowsTheServerLinesOfTheSessionsCompany)
{
    QSqlQuery insert(db->Connection().Database());
    // One line for each company, alike except for company and text; both %1 markers take the same
    // number. 41 is the session number from SetUp, which ties the lines to this session.
    for (int company : {0, 1})
        ASSERT_TRUE(insert.exec(
            QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                           "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
                           "('ADMIN', '2026-01-05T10:00:00.000', 'A', %1, 41, 'ADMIN', "
                           "'ZNMPRGSE', '2026-01-05T00:00:00.000', 1, 'Linea de la empresa %1')")
                .arg(company)))
            << insert.lastError().text().toStdString();
    // The refusal makes the run fail, which enables the errors button that the test clicks below.
    plan->Refuse(QStringLiteral("GenerarDatos"), 1, QStringLiteral("Tabla NM_PREPA bloqueada"));
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, 1);

    const QString pdf = ReportToPdf();
    form->BitBtnErrores->click();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << Messages().join(u'\n').toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Linea de la empresa 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Linea de la empresa 0"))) << text.toStdString();
}

TEST_P(RunTest, AnErrorDuringACallEndsTheLoop)
{
    // Throw raises an exception out of the call, unlike Refuse, which lets the loop continue. Run
    // still returns normally, because the form turns the exception into an entry of the error
    // list.
    plan->Throw(QStringLiteral("GenerarDatos"), 3, QStringLiteral("Conexión perdida"));
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    // The third call was recorded before it threw, and calls four to nine were not made; the
    // counter stays at the two successes.
    EXPECT_EQ(TablesCalled(), kTables.mid(0, 3));
    EXPECT_EQ(LastCounter(), QStringLiteral("2/9 "));
    EXPECT_EQ(DialogsSeen(), 1);
    EXPECT_TRUE(DialogsFreed());
    EXPECT_EQ(ClientErrors(), QStringList{"Conexión perdida"});
    EXPECT_EQ(Messages(), QStringList{kFailure});
    EXPECT_TRUE(form->BitBtnErrores->isEnabled());
}

TEST_P(RunTest, ACleanRunAfterAFailingOneDisablesTheErrorsButtonAgain)
{
    // Refusing the header fails the whole run: one error comes from the plan and eight from the
    // server, which finds no header for the other tables. It also leaves sequence 2 free, so that
    // the second run passes the existence check.
    plan->Refuse(QStringLiteral("GenerarDatos"), 1, QStringLiteral("Encabezado bloqueado"));
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(Messages(), QStringList{kFailure});
    EXPECT_TRUE(form->BitBtnErrores->isEnabled());
    EXPECT_EQ(ClientErrors().size(), 9) << "without its header no table could be generated";

    // Boxes pile up across runs, so they are cleared to see the second run's message alone. The
    // calls are kept, which gives 9 + 9 = 18 at the end.
    shown.clear();
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(Messages(), QStringList{kSuccess});
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_TRUE(ClientErrors().isEmpty()) << "each run starts the log afresh";
    EXPECT_EQ(calls.size(), 18u);
}

TEST_P(RunTest, CancellingTheDialogDoesNotStopTheRun)
{
    // Answers yes to the question; the fixture's default is no, which would leave the dialog
    // uncancelled.
    cancelAnswer = ui::IDYES;
    bool clicked = false;
    // While the third table is being generated; a cancellation inside the
    // run's own Inicializar would be reset by it.
    onPump = [&] {
        // The flag limits this to one click, as later pumps may still show the same table and a
        // further click could ask again.
        if (!clicked && FrmProgress && FrmProgress->Visible() &&
            FrmProgress->lblSubMensaje->text().contains(QStringLiteral("NM_PRECC"))) {
            clicked = true;
            FrmProgress->BtnCancel->click();
        }
    };
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    // If the hook had not met its moment, the checks below would say nothing about cancelling.
    ASSERT_TRUE(clicked);
    // The question comes first and the run still ends in success, so the yes changed the dialog
    // but not the outcome.
    EXPECT_EQ(Messages(), (QStringList{kCancelQuestion, kSuccess}));
    EXPECT_EQ(TablesCalled(), kTables);
    EXPECT_EQ(LastCounter(), QStringLiteral("9/9 "));
    // From the click on, the dialog stays hidden and cancelled while the
    // remaining tables are generated.
    const auto firstCancelled = std::find_if(samples.begin(), samples.end(),
                                             [](const DialogSample &s) { return s.Cancelled; });
    // Sampling precedes the hook within a pump, so the click shows up from the following sample
    // on.
    ASSERT_NE(firstCancelled, samples.end());
    for (auto s = firstCancelled; s != samples.end(); ++s) {
        // Samples taken after the dialog was freed have default values and would fail the check on
        // Cancelled.
        if (!s->Identity)
            continue;
        EXPECT_TRUE(s->Cancelled);
        EXPECT_FALSE(s->Visible);
    }
    EXPECT_EQ(calls.size(), 9u);
    EXPECT_TRUE(DialogsFreed());
}

TEST_P(RunTest, ClicksOnTheButtonsDuringARunAreIgnored)
{
    int pumps = 0;
    std::vector<bool> aceptaEnabled, erroresEnabled;
    form->BitBtnErrores->setEnabled(true); // as after an earlier failing run
    const QString pdf = ReportToPdf();
    onPump = [&] {
        // Before the dialog exists the buttons may not be disabled yet, and clicking then would
        // test something else.
        if (!FrmProgress)
            return;
        ++pumps;
        // The states are noted before the clicks, so they show what the run itself set.
        aceptaEnabled.push_back(form->BitBtnAcepta->isEnabled());
        erroresEnabled.push_back(form->BitBtnErrores->isEnabled());
        // click() does nothing on a disabled button, so these two lines test the disabling.
        form->BitBtnAcepta->click();
        form->BitBtnErrores->click();
        // Calling the handlers directly bypasses the enabled state, so these two lines test that
        // the handlers themselves turn away a second entry during a run.
        form->BitBtnAceptaClick(form->BitBtnAcepta);
        form->BitBtnErroresClick(form->BitBtnErrores);
    };
    Run(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    // Guarantees that the hook really ran, and more often than once per table on average;
    // otherwise the loops over the noted states could pass on empty lists.
    ASSERT_GT(pumps, 9);
    EXPECT_EQ(TablesCalled(), kTables);
    EXPECT_EQ(DialogsSeen(), 1);
    EXPECT_TRUE(DialogsFreed());
    EXPECT_EQ(Messages(), QStringList{kSuccess});
    for (bool enabled : aceptaEnabled)
        EXPECT_FALSE(enabled);
    for (bool enabled : erroresEnabled)
        EXPECT_FALSE(enabled);
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    // The test had enabled this button beforehand, so finding it disabled shows that the
    // successful run reset it.
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_FALSE(form->ProcesoEnCurso());
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no report was shown during the run";
}

// Runs each test above once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, RunTest, ::testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
} // namespace processtest
