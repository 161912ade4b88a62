// The progress dialog as a real window on the offscreen platform. Message
// boxes are answered through a scoped handler; the cancel button is clicked
// synchronously or by posted mouse events that a pump delivers.
#include "progress/Uprogres.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kAppTitle = QStringLiteral("Nómina Demo");
const QString kQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");

// One message box as the dialog raised it, together with the sub-message and bar position at that
// instant. The two snapshots let a test tell at which point inside a call the question came up.
struct Question
{
    QString text;
    QString caption;
    int flags;
    QString subMessageThen;
    qint32 positionThen;
};

// Each test gets its own dialog. The handler is declared after the members its lambda uses, so it
// is built last and destroyed first; keep that order. The lambda also reads through dialog, so no
// message box may be raised before SetUp has filled the pointer.
class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::Application().SetTitle(kAppTitle);
        ui::Application().CreateForm(dialog);
        // A fatal failure here skips the test body, but TearDown still runs, where deleting a null
        // pointer does nothing.
        ASSERT_NE(dialog, nullptr);
    }
    // The form is owned by the application object, which outlives a single test, so it is deleted
    // here to give the next test a new one.
    void TearDown() override { delete dialog; }

    QString Counter() const { return dialog->LblRelacion->text(); }

    TFrmProgress *dialog = nullptr;
    std::vector<Question> asked;
    // The default refuses the cancel question, so a test that wants a cancellation has to set
    // IDYES itself.
    int answer = ui::IDNO;
    const ui::ScopedMessageBoxHandler handler{
        [this](const QString &text, const QString &caption, int flags) {
            // Recorded before the answer is returned, so the snapshot shows the dialog before it
            // reacts to yes or no.
            asked.push_back(
                {text, caption, flags, dialog->MensajeProgreso(), dialog->ProgressBarPosition()});
            return answer;
        }};
};

TEST_F(ProgressDialogTest, StartsHiddenWithItsDesignedLayout)
{
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(dialog->gBoCancel);
    EXPECT_FALSE(dialog->gBoActiveAvi);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("FrmProgress"));
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Estado de proceso: "));
    EXPECT_EQ(dialog->Owner(), &ui::Application());

    // Equal size, minimum and maximum mean that the window cannot be resized.
    EXPECT_EQ(dialog->size(), QSize(585, 98));
    EXPECT_EQ(dialog->minimumSize(), QSize(585, 98));
    EXPECT_EQ(dialog->maximumSize(), QSize(585, 98));
    const Qt::WindowFlags flags = dialog->windowFlags();
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags & hint) << hint;
    EXPECT_EQ(dialog->Position(), ui::TForm::poScreenCenter);
    EXPECT_EQ(dialog->backgroundRole(), QPalette::Button);
    // QFontInfo reports the font actually resolved, not the one requested, so these two checks
    // also fail when Liberation Sans is not available to the test run.
    const QFontInfo font(dialog->font());
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pixelSize(), 11);

    struct Placement
    {
        QWidget *widget;
        QRect geometry;
    };
    for (const Placement &p : {Placement{dialog->ImgLogo, QRect(8, 24, 138, 48)},
                               Placement{dialog->ProgressBar1, QRect(160, 40, 417, 14)},
                               Placement{dialog->BtnCancel, QRect(328, 64, 89, 28)}}) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
    }
    // Labels size themselves to their design-time text, their own name.
    for (ui::TLabel *label : {dialog->lblMensaje, dialog->lblSubMensaje, dialog->LblRelacion}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->text(), label->objectName());
    }
    EXPECT_EQ(dialog->lblMensaje->pos(), QPoint(160, 8));
    EXPECT_EQ(dialog->lblSubMensaje->pos(), QPoint(160, 24));
    // QRect::right() is left + width - 1, so adding 1 gives the edge just past the label. The
    // counter is right-aligned: this edge must stay at 576 whatever the text's width, which the
    // counting test checks again after each step.
    EXPECT_EQ(dialog->LblRelacion->geometry().right() + 1, 576);
    EXPECT_EQ(dialog->LblRelacion->y(), 8);

    EXPECT_EQ(dialog->ImgLogo->pixmap().size(), QSize(138, 48));
    EXPECT_EQ(dialog->ProgressBar1->Min(), 0);
    EXPECT_EQ(dialog->ProgressBar1->Max(), 0);
    EXPECT_EQ(dialog->ProgressBar1->nextInFocusChain(), dialog->BtnCancel);
    EXPECT_EQ(dialog->BtnCancel->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(dialog->BtnCancel->NumGlyphs(), 2);
    // The glyph is a strip of two 18x18 pictures side by side, hence 36x18 with an icon size of
    // 18x18. The normal and disabled icons are compared below to show that the two states do not
    // draw the same picture.
    EXPECT_EQ(dialog->BtnCancel->Glyph().size(), QSize(36, 18));
    EXPECT_EQ(dialog->BtnCancel->iconSize(), QSize(18, 18));
    const QImage normal =
        dialog->BtnCancel->icon().pixmap(QSize(18, 18), 1.0, QIcon::Normal).toImage();
    const QImage disabled =
        dialog->BtnCancel->icon().pixmap(QSize(18, 18), 1.0, QIcon::Disabled).toImage();
    EXPECT_NE(normal, disabled);
}

TEST_F(ProgressDialogTest, InicializarWithMaximumCountsUpAndHoldsAtTheMaximum)
{
    dialog->Inicializar(9);

    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->lblMensaje->text(), QStringLiteral("Procesando Información ..."));
    EXPECT_EQ(dialog->lblSubMensaje->text(), QString());
    EXPECT_EQ(Counter(), QStringLiteral("0/9 "));
    EXPECT_EQ(dialog->ProgressBarMax(), 9);

    // Ten steps against a maximum of nine: the last entry repeats "9/9 " because the counter holds
    // at the maximum. The trailing blank is part of the label's text.
    const char *expected[] = {"1/9 ", "2/9 ", "3/9 ", "4/9 ", "5/9 ",
                              "6/9 ", "7/9 ", "8/9 ", "9/9 ", "9/9 "};
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        dialog->Siguiente(QString());
        EXPECT_EQ(Counter(), QString::fromLatin1(expected[step - 1]));
        EXPECT_EQ(dialog->LblRelacion->geometry().right() + 1, 576);
    }
    EXPECT_EQ(dialog->ProgressBar1->value(), 9);
    // The stored position is not clamped: after ten steps it is 10, while the bar widget shows 9
    // and the counter reads 9/9.
    EXPECT_EQ(dialog->ProgressBarPosition(), 10);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ProgressDialogTest, SiguienteWithEmptyMessageClearsTheSubMessageAndStillAdvances)
{
    dialog->Inicializar(3);
    dialog->Siguiente(QStringLiteral("Procesando datos de NM_PREPA en el servidor"));
    EXPECT_EQ(dialog->lblSubMensaje->text(),
              QStringLiteral("Procesando datos de NM_PREPA en el servidor"));
    EXPECT_EQ(Counter(), QStringLiteral("1/3 "));

    dialog->Siguiente(QString());
    EXPECT_EQ(dialog->lblSubMensaje->text(), QString());
    EXPECT_EQ(dialog->MensajeProgreso(), QString());
    EXPECT_EQ(Counter(), QStringLiteral("2/3 "));
}

TEST_F(ProgressDialogTest, NegativeOrZeroMaximumInicializesAnEmptyBar)
{
    // Both values run on the same dialog without Finalizar between them, so the second pass also
    // covers initializing a dialog that is already visible. A maximum of -5 is stored as 0, not as
    // given.
    for (qint32 maximum : {-5, 0}) {
        SCOPED_TRACE(maximum);
        dialog->Inicializar(maximum);
        EXPECT_EQ(dialog->ProgressBarMax(), 0);
        EXPECT_EQ(dialog->ProgressBar1->Max(), 0);
        EXPECT_EQ(Counter(), QStringLiteral("0/0 "));
    }
}

TEST_F(ProgressDialogTest, InicializarTrimsTheHeadlineWhileTituloKeepsItAsGiven)
{
    dialog->Inicializar(QStringLiteral("  Cierre  "), 4);
    EXPECT_EQ(dialog->lblMensaje->text(), QStringLiteral("Cierre"));

    dialog->Titulo(QStringLiteral("  Cierre  "));
    EXPECT_EQ(dialog->lblMensaje->text(), QStringLiteral("  Cierre  "));
}

TEST_F(ProgressDialogTest, SubMessageIsStoredWithoutBlanksOrControlCharacters)
{
    dialog->Inicializar(2);
    // Blanks, the tab and the line break go from both ends, while the blank inside "Paso 1" stays.
    dialog->SetMensajeProgreso(QStringLiteral(" \t Paso 1 \r\n"));
    EXPECT_EQ(dialog->MensajeProgreso(), QStringLiteral("Paso 1"));
    EXPECT_EQ(dialog->lblSubMensaje->text(), QStringLiteral("Paso 1"));
}

TEST_F(ProgressDialogTest, ReInicializarStartsANewPhaseButKeepsTheStoredSubMessage)
{
    dialog->Inicializar(5);
    dialog->Siguiente(QStringLiteral("Tabla 1"));
    dialog->Siguiente(QStringLiteral("Tabla 2"));
    // Set by hand, as if the user had cancelled the first phase, so that the check after the
    // second Inicializar proves the flag is reset.
    dialog->gBoCancel = true;
    dialog->Finalizar();
    EXPECT_FALSE(dialog->Visible());

    dialog->Inicializar(QStringLiteral("Segunda fase"), 3);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_FALSE(dialog->gBoCancel);
    EXPECT_EQ(Counter(), QStringLiteral("0/3 "));
    EXPECT_EQ(dialog->ProgressBarPosition(), 0);
    EXPECT_EQ(dialog->lblSubMensaje->text(), QString());
    // The label and the stored text part ways here: Inicializar empties the label but leaves the
    // last stored sub-message. Siguiente with an empty message, by contrast, clears both.
    EXPECT_EQ(dialog->MensajeProgreso(), QStringLiteral("Tabla 2"));
}

// The three-argument Estado is a percentage against the maximum, on a bar
// whose range stays 0..maximum.
TEST_F(ProgressDialogTest, PercentageEstadoSetsThePositionAsAPercentOfTheMaximum)
{
    // The first three numbers are inputs; maximum, position and counter are what the dialog must
    // show afterwards.
    struct Row
    {
        const char *name;
        qint32 initialMaximum;
        qint32 count;
        qint32 total;
        qint32 maximum;
        qint32 position;
        const char *counter;
    };
    // The position is count * 100 / maximum in whole numbers, yet the counter prints it against
    // the maximum itself. So 50 of 200 gives 25 and "25/200 ", while 1 of 3 gives 33, which the
    // counter holds at "3/3 ". A total of 0 leaves the maximum alone: with 9 in place, 3 * 100 / 9
    // is 33. With a maximum of 0 as well there is nothing to divide by, and the position stays at
    // 7.
    const Row rows[] = {
        {"total 0 after maximum 0 touches only the message", 0, 3, 0, 0, 7, "0/0 "},
        {"1 of 3 is 33, held at the maximum", 0, 1, 3, 3, 33, "3/3 "},
        {"50 of 200 is 25", 0, 50, 200, 200, 25, "25/200 "},
        {"25 of 50 is 50, a full bar", 0, 25, 50, 50, 50, "50/50 "},
        {"total 0 keeps the maximum", 9, 3, 0, 9, 33, "9/9 "},
        {"truncated toward zero", 0, 2, 3, 3, 66, "3/3 "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        dialog->Inicializar(row.initialMaximum);
        // A position no percentage yields, to see whether it is replaced.
        dialog->SetProgressBarPosition(7);
        dialog->Estado(QStringLiteral("Paso"), row.count, row.total);
        EXPECT_EQ(dialog->lblSubMensaje->text(), QStringLiteral("Paso"));
        EXPECT_EQ(dialog->ProgressBarMax(), row.maximum);
        EXPECT_EQ(dialog->ProgressBarPosition(), row.position);
        EXPECT_EQ(Counter(), QString::fromLatin1(row.counter));
    }
}

TEST_F(ProgressDialogTest, ShorterEstadoFormsSetThePositionOrOnlyTheMessage)
{
    dialog->Inicializar(9);
    // With two arguments the number is the position itself, not a percentage: 4 of 9 reads "4/9 ".
    dialog->Estado(QStringLiteral("Paso 4"), 4);
    EXPECT_EQ(dialog->ProgressBarPosition(), 4);
    EXPECT_EQ(Counter(), QStringLiteral("4/9 "));

    dialog->Estado(QStringLiteral("Paso 4, segunda parte"));
    EXPECT_EQ(dialog->lblSubMensaje->text(), QStringLiteral("Paso 4, segunda parte"));
    EXPECT_EQ(Counter(), QStringLiteral("4/9 "));
}

TEST_F(ProgressDialogTest, WindowTitleIsTheProcessNameOrTheApplicationTitleAtEachShowing)
{
    dialog->Inicializar(9);
    EXPECT_EQ(dialog->Caption(), kAppTitle);
    dialog->Finalizar();

    dialog->Inicializar(QStringLiteral("  Nómina  "), QStringLiteral("Cierre"), 2);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Nómina"));
    EXPECT_EQ(dialog->TituloProgreso(), QStringLiteral("Nómina"));

    // While it stays visible nothing shows it again: the blank stays.
    dialog->Inicializar(QStringLiteral("   "), QStringLiteral("Cierre"), 2);
    EXPECT_EQ(dialog->Caption(), QString());
    dialog->Finalizar();
    // The process name is still blank from the call before, so this new showing falls back to the
    // application title.
    dialog->Inicializar(2);
    EXPECT_EQ(dialog->Caption(), kAppTitle);

    dialog->Finalizar();
    // Set while hidden, the name is trimmed and kept; the one-argument Inicializar does not reset
    // it, so it becomes the caption at the next showing.
    dialog->SetTituloProgreso(QStringLiteral(" Liquidación "));
    dialog->Inicializar(2);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Liquidación"));
}

TEST_F(ProgressDialogTest, OnlyAYesToTheCancelQuestionCancels)
{
    struct Row
    {
        const char *name;
        int answer;
        bool cancelled;
    };
    // Both answers are tried through both routes. The yes row must stay last, because the checks
    // after the loop start from a cancelled, hidden dialog.
    for (const Row &row : {Row{"no", ui::IDNO, false}, Row{"yes", ui::IDYES, true}})
        for (const bool fromWindowManager : {false, true}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(fromWindowManager ? "close request" : "button");
            // Emptied for each case, so the count of one below refers to this case alone.
            asked.clear();
            dialog->Inicializar(5);
            answer = row.answer;
            // A close request (Alt+F4) is the button.
            if (fromWindowManager)
                dialog->close();
            else
                dialog->BtnCancel->click();

            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, kQuestion);
            EXPECT_EQ(asked[0].caption, kAppTitle);
            EXPECT_EQ(asked[0].flags, 36);
            EXPECT_EQ(dialog->gBoCancel, row.cancelled);
            EXPECT_EQ(dialog->Visible(), !row.cancelled);
        }
    // Cancelled stays so until the next showing or Inicializar.
    dialog->Siguiente(QStringLiteral("sigue"));
    EXPECT_TRUE(dialog->gBoCancel);
    dialog->Show();
    EXPECT_FALSE(dialog->gBoCancel);
    // The dialog is visible again after Show, so this time Inicializar has to clear the flag
    // itself and cannot rely on the window being shown anew.
    dialog->gBoCancel = true;
    dialog->Inicializar(5);
    EXPECT_FALSE(dialog->gBoCancel);
}

// Queues a left click at the button's centre and returns before anything has reacted; the click
// takes effect when some later call pumps events. The event queue takes ownership of both events,
// so they must be allocated with new.
void PostClick(QWidget *button)
{
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // For a release, the buttons argument is the state after the event, hence NoButton, whereas
    // the press lists the left button as held.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

TEST_F(ProgressDialogTest, CancelClickIsHandledInsideSiguienteWithoutDisturbingTheCaller)
{
    dialog->Inicializar(9);
    dialog->Siguiente(QStringLiteral("Tabla 1"));
    answer = ui::IDYES;

    PostClick(dialog->BtnCancel);
    // Still empty, which shows that the click is waiting in the queue and that the question below
    // is raised inside Siguiente.
    EXPECT_TRUE(asked.empty());
    dialog->Siguiente(QStringLiteral("Tabla 2"));

    // Asked in the first pump: message already shown, bar not yet moved.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, kQuestion);
    EXPECT_EQ(asked[0].subMessageThen, QStringLiteral("Tabla 2"));
    EXPECT_EQ(asked[0].positionThen, 1);
    EXPECT_TRUE(dialog->gBoCancel);
    EXPECT_FALSE(dialog->Visible());
    // The step is completed even though the dialog was cancelled and hidden halfway through the
    // call: the position goes from 1 to 2.
    EXPECT_EQ(dialog->ProgressBarPosition(), 2);
    EXPECT_EQ(Counter(), QStringLiteral("2/9 "));

    // The caller does not read the flag and carries on.
    dialog->Siguiente(QStringLiteral("Tabla 3"));
    EXPECT_EQ(Counter(), QStringLiteral("3/9 "));
    EXPECT_EQ(asked.size(), 1u);
}

// Posts a chain of events: each one handled posts the next, which only a
// later pump handles. So the number handled during a call is the number of
// times it pumped; each records the bar's position when it came.
class PumpProbe : public QObject
{
public:
    // Keeps a plain pointer without owning the dialog, so the probe must be gone before TearDown
    // deletes it; as a local of the test body it is.
    explicit PumpProbe(const TFrmProgress *dialog) : m_dialog(dialog) {}

    // Queues the first link; length is the most events the chain can deliver. The old positions
    // are dropped first, so each run starts with an empty record.
    void Start(int length)
    {
        m_remaining = length;
        positions.clear();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // Removes the link still waiting when the call pumped fewer times than the chain is long. Left
    // in the queue, it would be handled by the next row's Inicializar and run as a second chain
    // beside the new one, adding positions that do not belong to that row.
    void Drain()
    {
        m_remaining = 0;
        QCoreApplication::removePostedEvents(this, QEvent::User);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Recorded before the next link is posted. With a length of 3, the first two events each
        // post a successor and the third ends the chain.
        positions.push_back(m_dialog->ProgressBarPosition());
        if (--m_remaining > 0)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }

    std::vector<qint32> positions;

private:
    const TFrmProgress *m_dialog;
    int m_remaining = 0;
};

TEST_F(ProgressDialogTest, PendingEventsAreHandledExactlyWhereTheDialogPumps)
{
    struct Row
    {
        const char *name;
        std::function<void(TFrmProgress &)> call;
        std::vector<qint32> positions;
    };
    // Every row starts at position 1. An empty list means the call does not pump at all. The
    // Estado forms with numbers record 1, so they pump before moving the bar; Inicializar records
    // 0, so it pumps after the reset; Siguiente records 1 and then 2, once on each side of its
    // step.
    const Row rows[] = {
        {"position write", [](TFrmProgress &d) { d.SetProgressBarPosition(2); }, {}},
        {"maximum write", [](TFrmProgress &d) { d.SetProgressBarMax(8); }, {}},
        {"title write", [](TFrmProgress &d) { d.SetTituloProgreso("Cierre"); }, {}},
        {"Titulo", [](TFrmProgress &d) { d.Titulo("Cierre"); }, {}},
        {"Finalizar", [](TFrmProgress &d) { d.Finalizar(); }, {}},
        {"sub-message write", [](TFrmProgress &d) { d.SetMensajeProgreso("m"); }, {1}},
        {"Estado", [](TFrmProgress &d) { d.Estado("m"); }, {1}},
        {"Estado with count", [](TFrmProgress &d) { d.Estado("m", 4); }, {1}},
        {"Estado with total", [](TFrmProgress &d) { d.Estado("m", 1, 4); }, {1}},
        {"Inicializar", [](TFrmProgress &d) { d.Inicializar(6); }, {0}},
        {"Siguiente, before and after the step", [](TFrmProgress &d) { d.Siguiente("m"); }, {1, 2}},
    };
    PumpProbe probe(dialog);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Inicializar pumps events itself, so it has to come before the probe starts, or it would
        // use up a link. The position write that follows does not pump.
        dialog->Inicializar(9);
        dialog->SetProgressBarPosition(1);
        // Three links are one more than the two pumps expected at most, so a single extra pump
        // shows up as an extra position.
        probe.Start(3);
        row.call(*dialog);
        EXPECT_EQ(probe.positions, row.positions);
        probe.Drain();
    }
}

TEST_F(ProgressDialogTest, ScreenshotOfTheShownDialog)
{
    dialog->Inicializar(QStringLiteral("Generación Secuencial de Presupuesto"),
                        QStringLiteral("Procesando Información ..."), 9);
    for (int table = 0; table < 4; ++table)
        dialog->Siguiente(QString());
    // Written straight to the label, which changes the picture without going through the dialog's
    // stored sub-message or moving the bar.
    dialog->lblSubMensaje->SetCaption(
        QStringLiteral("Procesando datos de NM_PREAD en el servidor"));

    // The scratch folder of the build tree, also when run by hand.
    const QString scratch =
        qEnvironmentVariable("ZNM_TEST_TMP", QStringLiteral(ZNM_BINARY_DIR "/test-tmp"));
    const QString folder = scratch + QStringLiteral("/artifacts");
    // mkpath also succeeds when the folder already exists, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/FrmProgress.png");
    ASSERT_TRUE(dialog->grab().save(path, "PNG"));

    // Read back from the file, so the checks below cover the saved picture and not just the one in
    // memory.
    const QImage shot(path);
    ASSERT_EQ(shot.size(), QSize(585, 98));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    // A blank or barely drawn window would have few distinct colours.
    EXPECT_GT(colours.size(), 20);
    // The logo's emblem is blue; the bar is filled on its left, empty on its right.
    const QColor emblem = shot.pixelColor(8 + 16, 24 + 12);
    EXPECT_GT(emblem.blue(), emblem.red() + 60);
    // Four steps of nine fill about 185 of the bar's 417 pixels, up to about x = 345. So x = 200
    // lies in the filled part and x = 560 in the empty part, and y = 47 is halfway down the bar.
    EXPECT_NE(shot.pixel(160 + 40, 47), shot.pixel(160 + 400, 47));
}

} // namespace
