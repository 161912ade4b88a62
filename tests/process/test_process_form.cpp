// The process form as the load creates it, and the validation of its three
// inputs, on the demo database of each engine.
#include "tests/process/ProcessFixture.h"

#include "host/session/SessionGlobals.h"
#include "library/UGnLibre.h"
#include "process/DNmPrgse.h"
#include "process/ModuleReferences.h"
#include "process/UNmPrgse.h"
#include "progress/Uprogres.h"
#include "server/NmPrgseServer.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <string_view>

namespace processtest {
namespace {

using FormTest = ProcessTest;

// Looks at the form exactly as SetUp leaves it: created through the application, but not shown and
// with no run started.
TEST_P(FormTest, ANewFormShowsTheCurrentYearAndADisabledErrorsButton)
{
    EXPECT_EQ(form->EdtAnoPres->text(), QString::number(QDate::currentDate().year()));
    EXPECT_TRUE(form->EdtSecAnte->text().isEmpty());
    EXPECT_TRUE(form->EdtNroSecu->text().isEmpty());
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(form->Visible());
}

TEST_P(FormTest, LayoutOfTheFormAndItsControls)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmPrgse"));
    EXPECT_EQ(form->Caption(), QStringLiteral("GESTION ADMON. REC. HUMANOS - Nómina - Generación "
                                              "Secuencial de Presupuesto"));
    // The sizes in this test are exact pixels at the form's design size, and the resizing test
    // returns to the same 790 by 299.
    EXPECT_EQ(form->ClientWidth(), 790);
    EXPECT_EQ(form->ClientHeight(), 299);

    // Inherited parts, resized.
    EXPECT_EQ(form->PnlFrmPrncpal->size(), QSize(790, 236));
    EXPECT_EQ(form->Panel2->size(), QSize(788, 234));
    EXPECT_EQ(form->ScBFrm->size(), QSize(776, 162));
    EXPECT_EQ(form->PnlStatus->y(), 168);
    EXPECT_EQ(form->PnlStatus->width(), 776);
    EXPECT_EQ(form->Panel3->y(), 276);
    EXPECT_EQ(form->Panel3->width(), 776);
    EXPECT_EQ(form->PrgProceso->width(), 774);
    EXPECT_EQ(form->PnlGrdSup->width(), 790);
    EXPECT_EQ(form->PnlMenu->width(), 603);
    EXPECT_EQ(form->PnlLogo->x(), 604);
    EXPECT_EQ(form->ImgLogo->size(), QSize(181, 57));
    EXPECT_EQ(form->NtsFrm->Title(), QStringLiteral("Generación Secuencial de Presupuesto"));
    EXPECT_EQ(form->NtsFrm->FormName(), QStringLiteral("FrmNmPrgse"));
    EXPECT_EQ(form->LblTitulo->text(), QStringLiteral("Generación Secuencial de Presupuesto"));
    EXPECT_EQ(form->PnlOkCancel->geometry().topLeft(), QPoint(176, 79));
    EXPECT_EQ(form->PnlOkCancel->width(), 421);
    EXPECT_EQ(form->ZSDBQbe->x(), 165);
    EXPECT_EQ(form->ZSDBQbe->height(), 31);
    // This control is disabled and hidden on the form, yet the create handler still connects it to
    // a dataset, as a later test checks.
    EXPECT_FALSE(form->ZSDBQbe->isEnabled());
    EXPECT_TRUE(form->ZSDBQbe->isHidden());
    EXPECT_EQ(form->BitBtnAcepta->x(), 92);
    EXPECT_EQ(form->BitBtnAcepta->height(), 31);
    EXPECT_EQ(form->BitBtnAcepta->y(), form->BitBtnErrores->y()) << "the buttons stand on one line";

    // Added controls, in the scroll box and the button panel.
    struct Control
    {
        QWidget *widget;
        QWidget *parent;
        QRect geometry;
    };
    // Each entry gives the expected parent and the position relative to that parent, so moving a
    // control to another container fails even if it looks the same on screen.
    const Control controls[] = {
        {form->Label2, form->ScBFrmContents, {199, 16, 84, 14}},
        {form->Label3, form->ScBFrmContents, {343, 16, 94, 14}},
        {form->Label1, form->ScBFrmContents, {455, 16, 87, 14}},
        {form->EdtAnoPres, form->ScBFrmContents, {199, 32, 121, 22}},
        {form->EdtSecAnte, form->ScBFrmContents, {343, 32, 89, 22}},
        {form->EdtNroSecu, form->ScBFrmContents, {455, 32, 89, 22}},
        {form->BitBtnErrores, form->PnlOkCancel, {232, 9, 75, 31}},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        // Labels size themselves to their text in the stand-in font.
        if (auto *label = qobject_cast<ui::TLabel *>(c.widget)) {
            EXPECT_EQ(label->geometry().topLeft(), c.geometry.topLeft());
            // The width may exceed the text but not fall below it, or the caption would be cut
            // off.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        } else {
            EXPECT_EQ(c.widget->geometry(), c.geometry);
        }
        // isHidden reports whether the control itself was hidden. isVisible would be false for all
        // of them here, because the form has not been shown.
        EXPECT_FALSE(c.widget->isHidden());
    }
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Año Presupuesto"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Secuencial Anterior"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Nuevo Secuencial"));
    EXPECT_EQ(form->BitBtnErrores->text(), QStringLiteral("&Errores"));
    // Two glyphs side by side in a 32 by 16 picture make each one 16 by 16, which is the icon size
    // expected below.
    EXPECT_EQ(form->BitBtnErrores->NumGlyphs(), 2);
    EXPECT_EQ(form->BitBtnErrores->Glyph().size(), QSize(32, 16));
    EXPECT_EQ(form->BitBtnErrores->iconSize(), QSize(16, 16));
    EXPECT_LE(QImage(QStringLiteral(":/process/errores.png")).colorCount(), 16);

    // Tab order: the three boxes, then the buttons.
    EXPECT_EQ(form->EdtAnoPres->nextInFocusChain(), form->EdtSecAnte);
    EXPECT_EQ(form->EdtSecAnte->nextInFocusChain(), form->EdtNroSecu);
    EXPECT_EQ(form->EdtNroSecu->nextInFocusChain(), form->BitBtnAcepta);
    EXPECT_EQ(form->BitBtnAcepta->nextInFocusChain(), form->BitBtnErrores);
}

TEST_P(FormTest, ScreenshotOfTheShownForm)
{
    form->Show();
    const QImage shot = form->grab().toImage();
    // The grabbed picture is in device pixels: at a ratio of 2 it would measure 1580 by 598.
    EXPECT_EQ(shot.size(), QSize(790, 299) * form->devicePixelRatio());
    const QDir artifacts(QString::fromLocal8Bit(qgetenv("ZNM_TEST_TMP")) +
                         QStringLiteral("/artifacts"));
    ASSERT_TRUE(artifacts.mkpath(QStringLiteral(".")));
    // The driver name in the file name keeps the engines from overwriting each other's picture.
    EXPECT_TRUE(shot.save(
        artifacts.filePath(QStringLiteral("FrmNmPrgse-%1.png").arg(data::DriverIdOf(GetParam())))));
}

TEST_P(FormTest, TheCreateHandlerSetsUpSessionLibraryAndDataModule)
{
    // The program code is set by the form's create handler, whereas the user ADMIN comes from the
    // session that SetUp filled in.
    EXPECT_EQ(Sesion().gStNombProg, QStringLiteral("ZNmPrgse"));
    EXPECT_EQ(DtmGnLibre->gStCodProg, QStringLiteral("ZNmPrgse"));
    EXPECT_EQ(DtmGnLibre->gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(DtmGnLibre->gStTituloRpt, QStringLiteral("Reporte de Errores : "));
    EXPECT_TRUE(DtmGnLibre->gStRptDefinicion.isEmpty());
    EXPECT_EQ(form->CodiUsua(), QStringLiteral("ADMIN"));
    EXPECT_EQ(form->ZSDBQbe->Dataset(), DtmNmPrgse->QRyQBE);
    EXPECT_EQ(form->RptPreviewComponents(), QList<QObject *>{DtmNmPrgse});

    // SetUp changed only the server's name on the connection, so the class id is still the one the
    // form was created with.
    EXPECT_EQ(form->DCOMCnction->ServerGUID(), server::kNmPrgseClassId);
    // All three datasets must use the form's connection, since that is what sends their requests
    // through the server chosen there.
    for (host::SClientDataSet *dataSet :
         {DtmNmPrgse->QRyQBE, DtmNmPrgse->QRyNmPrepa, DtmNmPrgse->QryInsertar}) {
        SCOPED_TRACE(dataSet->objectName().toStdString());
        EXPECT_EQ(dataSet->RemoteServer(), form->DCOMCnction);
        EXPECT_EQ(dataSet->Company(), 0);
        EXPECT_FALSE(dataSet->SAuditFields());
    }
    // The text is compared line by line after splitting at CR LF, so line ends and the two leading
    // blanks of the last lines count as well.
    EXPECT_EQ(DtmNmPrgse->QRyNmPrepa->CommandText().split(QStringLiteral("\r\n")),
              (QStringList{"select * from nm_prepa", "where cod_empr = :codempr",
                           "  and ano_pres = :anopres", "  and sec_pres = :secpres"}));
    for (const char *name : {"CODEMPR", "ANOPRES", "SECPRES"}) {
        const data::TParam *param = DtmNmPrgse->QRyNmPrepa->ParamByName(QString::fromLatin1(name));
        // The sequence is a 32-bit parameter while company and year are 16-bit; narrowing it would
        // break the existence check for sequences above 32767. The string_view makes this a
        // comparison of text instead of addresses.
        EXPECT_EQ(param->DataType(),
                  name == std::string_view("SECPRES") ? data::ftInteger : data::ftSmallint)
            << name;
        EXPECT_EQ(param->ParamType(), data::ptInput) << name;
    }
    EXPECT_EQ(DtmNmPrgse->QRyQBECOD_EMPR->DataType(), data::ftSmallint);
    const report::TPdfExport *pdf = DtmNmPrgse->frxPDFExport1;
    // Stops here on null, because the following checks read through the pointer.
    ASSERT_NE(pdf, nullptr);
    // As a child of the data module, the export object is destroyed together with it.
    EXPECT_EQ(pdf->parent(), DtmNmPrgse);
    EXPECT_TRUE(pdf->UseFileCache);
    EXPECT_TRUE(pdf->ShowProgress);
    EXPECT_FALSE(pdf->OverwritePrompt);
    EXPECT_EQ(pdf->Quality, 95);
    EXPECT_EQ(pdf->ProtectionFlags,
              report::ePrint | report::eModify | report::eCopy | report::eAnnot);

    // The company dataset is open on the application's company.
    ASSERT_TRUE(form->QryGnEmpre->Active());
    // Exactly one record means that the query was limited to the company whose number SetUp put
    // into the application's tag.
    EXPECT_EQ(form->QryGnEmpre->RecordCount(), 1);
    EXPECT_EQ(form->QryGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString(),
              QStringLiteral("COMPAÑÍA ANDINA DE SERVICIOS S.A."));
    EXPECT_EQ(form->QryGnEmpre->FieldByName(QStringLiteral("NIT_EMPR"))->AsString(),
              QStringLiteral("900123456-7"));
    // Only the presence of these columns is checked, not their contents.
    for (const char *field : {"PAI_EMPR", "BMP_REPO"})
        EXPECT_NE(form->QryGnEmpre->FindField(QString::fromLatin1(field)), nullptr) << field;
}

TEST_P(FormTest, ValidationRefusesTheFirstInvalidInput)
{
    struct Row
    {
        QString year, previous, next;
        QString message;
        // Has the 16-bit width of the year that the form keeps, which matters for the row with
        // 70000.
        int16_t yearRead; // -1: not read
    };
    // The inputs are checked in the order year, previous, new, and the first bad one decides the
    // message: with both sequences empty, the previous one is named. 70000 passes as a year but is
    // kept in 16 bits, so 70000 - 65536 = 4464 is read. In the last row the format is right, but
    // sequence 1 already exists.
    const Row rows[] = {
        {"", "1", "2", QStringLiteral("Formato de Año de Presupuesto No Válido"), -1},
        {"20x6", "1", "2", QStringLiteral("Formato de Año de Presupuesto No Válido"), -1},
        {"2026", "", "", QStringLiteral("Formato de Secuencial Anterior No Válido"), 2026},
        {"70000", "", "", QStringLiteral("Formato de Secuencial Anterior No Válido"), 4464},
        {"2026", "1", "abc", QStringLiteral("Formato de Nuevo Secuencial No Válido"), 2026},
        {"2026", "1", "1", QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado"),
         2026},
    };
    // A refused run leaves the errors button as it was.
    form->BitBtnErrores->setEnabled(true);
    for (const Row &row : rows) {
        SCOPED_TRACE((row.year + u'/' + row.previous + u'/' + row.next).toStdString());
        try {
            // Calls the handler directly, so the validation error reaches this try block instead
            // of a message box. Returning normally is the failure.
            Run(row.year, row.previous, row.next);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::Exception &e) {
            EXPECT_EQ(e.Message(), row.message);
        }
        // When the year itself is refused nothing new is stored, so there is no value to compare.
        if (row.yearRead >= 0) {
            EXPECT_EQ(form->AnoPresupuesto(), row.yearRead);
        }
        // Checked after every row: a refusal must leave both buttons usable and no run marked as
        // active, or the next attempt would be blocked.
        EXPECT_TRUE(form->BitBtnErrores->isEnabled());
        EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
        EXPECT_FALSE(form->ProcesoEnCurso());
    }
    // No table was asked of the server (an existing sequence is looked at
    // whole, by EstadoSecuencia, and found complete).
    EXPECT_TRUE(TablesCalled().isEmpty());
    EXPECT_FALSE(DtmGnLibre->gBoIndErro);
    EXPECT_FALSE(DtmGnLibre->CdsRptErrores->Active()) << "no log was started";
    // Messages may have been pumped during the checks; what matters is that no sample found a
    // dialog.
    for (const DialogSample &sample : samples)
        EXPECT_EQ(sample.Identity, nullptr) << "no dialog was created";
    EXPECT_TRUE(shown.empty());
}

TEST_P(FormTest, AnExistingPreviousSequenceIsNotRequiredByTheValidation)
{
    // Sequence 9 does not exist: the check passes, and the server then
    // refuses every table.
    Run(QStringLiteral("2026"), QStringLiteral("9"), QStringLiteral("5"));
    // The list holds remote functions of any name, so nine means one request per table and nothing
    // besides.
    EXPECT_EQ(calls.size(), 9u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique"));
    // Each refused table leaves its own line, and the run goes through all nine instead of
    // stopping at the first.
    EXPECT_EQ(ClientErrors().size(), 9);
}

// The check binds the whole 32-bit sequence: 65537 is not 1 (which
// exists), and an existing 65538 is refused although 2 does not exist.
TEST_P(FormTest, TheExistenceCheckTakesTheWholeSequence)
{
    QSqlQuery insert(db->Connection().Database());
    // Copies the header of sequence 1 under the number 65538, which is 65536 + 2. Cut to 16 bits
    // it would look like 2, a sequence that does not exist, and the check would wrongly let it
    // pass.
    ASSERT_TRUE(insert.exec(QStringLiteral(
        "INSERT INTO NM_PREPA (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, ANO_PRES, SEC_PRES, "
        "DES_PRES, FEC_PRES, MES_INIC, MES_FINA, POR_INCR, SMM_PRES, EST_PRES) SELECT ACT_USUA, "
        "ACT_HORA, ACT_ESTA, COD_EMPR, ANO_PRES, 65538, DES_PRES, FEC_PRES, MES_INIC, MES_FINA, "
        "POR_INCR, SMM_PRES, EST_PRES FROM NM_PREPA WHERE COD_EMPR = 1 AND ANO_PRES = 2026 AND "
        "SEC_PRES = 1")))
        << insert.lastError().text().toStdString();
    // An INSERT from a SELECT succeeds even with no source row, so the count proves that the
    // header is really there.
    ASSERT_EQ(insert.numRowsAffected(), 1);
    try {
        // The previous sequence 9 does not exist, so even a run that got through would generate
        // nothing.
        Run(QStringLiteral("2026"), QStringLiteral("9"), QStringLiteral("65538"));
        ADD_FAILURE() << "65538 exists and was not refused";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado"));
    }
    EXPECT_TRUE(TablesCalled().isEmpty());

    // Sequence 9 does not exist, so the server refuses every table.
    Run(QStringLiteral("2026"), QStringLiteral("9"), QStringLiteral("65537"));
    EXPECT_EQ(TablesCalled().size(), 9);
}

TEST_P(FormTest, AValidationErrorOfAClickIsShownByTheApplication)
{
    // The title is set to a known text because the error box is expected to use it as its caption.
    ui::Application().SetTitle(QStringLiteral("Nómina"));
    form->EdtAnoPres->setText(QStringLiteral("año"));
    // A real click instead of Run: the error then has no caller to catch it and ends in the
    // application's error box.
    form->BitBtnAcepta->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Formato de Año de Presupuesto No Válido"));
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Nómina"));
    EXPECT_EQ(shown[0].Flags, ui::MB_OK | ui::MB_ICONSTOP);
    EXPECT_EQ(FrmProgress, nullptr);
}

// Keys sent to the widgets; the same on a real X server in tests/desktop.
TEST_P(FormTest, EnterAcceptsFromAnyBoxAndTheFocusGoesWhereTypingGoesOn)
{
    form->Show();
    // Showing the form only queues part of the work; the events have to be handled before the
    // focus can be relied on.
    QApplication::processEvents();
    EXPECT_EQ(form->focusWidget(), form->EdtAnoPres) << "typing starts in the year";
    EXPECT_EQ(form->ScBFrm->focusPolicy(), Qt::NoFocus) << "the scroll box is no stop";

    // Tab goes round the boxes and the enabled button, nothing else.
    QList<QWidget *> stops;
    form->EdtAnoPres->setFocus();
    // Four presses from the year make a full circle: two boxes, the accept button and back to the
    // year. The errors button is disabled, so Tab skips it.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The key goes to whichever widget has the focus at that moment, so each press continues
        // from where the last one ended.
        QApplication::sendEvent(form->focusWidget(), &tab);
        stops << form->focusWidget();
    }
    EXPECT_EQ(stops, (QList<QWidget *>{form->EdtSecAnte, form->EdtNroSecu, form->BitBtnAcepta,
                                       form->EdtAnoPres}));

    // Sends Return straight to the given box, which works without the window being active on a
    // desktop.
    const auto enter = [](QWidget *box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    };
    struct Row
    {
        QString year, previous, next;
        QLineEdit *enterIn;
        QString message;
        // The box expected to have the focus afterwards; for the successful row that is the year,
        // although nothing was refused.
        QLineEdit *refused;
    };
    // In each row Enter is pressed in a different box from the one that should end up focused, so
    // a focus that simply stayed put would fail.
    const Row rows[] = {
        {"20x6", "1", "2", form->EdtNroSecu, "Formato de Año de Presupuesto No Válido",
         form->EdtAnoPres},
        {"2026", "uno", "2", form->EdtAnoPres, "Formato de Secuencial Anterior No Válido",
         form->EdtSecAnte},
        {"2026", "1", "1", form->EdtSecAnte, "Ya Existe Ese Secuencial para el Año Seleccionado",
         form->EdtNroSecu},
        {"2026", "1", "2", form->EdtNroSecu, "Proceso Terminado Exitosamente", form->EdtAnoPres},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        // Leaves only this row's box in the list, which the check for exactly one box relies on.
        shown.clear();
        form->EdtAnoPres->setText(row.year);
        form->EdtSecAnte->setText(row.previous);
        form->EdtNroSecu->setText(row.next);
        row.enterIn->setFocus();
        enter(row.enterIn);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, row.message);
        EXPECT_EQ(form->focusWidget(), row.refused);
        // The whole text is selected, so the next typing replaces the old value.
        EXPECT_EQ(row.refused->selectedText(), row.refused->text());
    }
}

TEST_P(FormTest, TheScrollBoxScrollsWhenTheFormIsSmallerThanItsControls)
{
    form->Show();
    QApplication::processEvents();
    EXPECT_FALSE(form->ScBFrm->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->ScBFrm->verticalScrollBar()->isVisible());

    // At 400 pixels wide the third box, which starts at 455 and ends at 544, no longer fits, so
    // the form has to scroll to reach it.
    form->CambiarTamano(400, 200);
    QApplication::processEvents();
    EXPECT_TRUE(form->ScBFrm->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form->ScBFrm->verticalScrollBar()->isVisible());
    // Scrolling brings the third box and the buttons into view.
    const QRect viewport = form->ScBFrm->viewport()->rect();
    for (QWidget *w :
         {static_cast<QWidget *>(form->EdtNroSecu), static_cast<QWidget *>(form->BitBtnErrores)}) {
        // The position is taken relative to the scrolled contents, because ensureVisible expects
        // those coordinates and the button sits one panel deeper than the box.
        const QRect inContents(w->mapTo(form->ScBFrmContents, QPoint(0, 0)), w->size());
        // Centre plus margins asks for the whole widget, not just a point: for the box of 89 by 22
        // the margins are 89 / 2 + 1 = 45 and 22 / 2 + 1 = 12.
        form->ScBFrm->ensureVisible(inContents.center().x(), inContents.center().y(),
                                    w->width() / 2 + 1, w->height() / 2 + 1);
        // Measured again relative to the visible area, since scrolling has moved the contents.
        const QRect shownAt(w->mapTo(form->ScBFrm->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport.contains(shownAt)) << w->objectName().toStdString();
    }

    // Back at the design size the bars must disappear, so shrinking leaves nothing behind.
    form->CambiarTamano(790, 299);
    QApplication::processEvents();
    EXPECT_FALSE(form->ScBFrm->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->ScBFrm->verticalScrollBar()->isVisible());
}

// FormTest is an alias of the fixture, so these tests use it unchanged, once for each engine, but
// are listed under their own suite name.
INSTANTIATE_TEST_SUITE_P(Engines, FormTest, ::testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
} // namespace processtest
