// The form and control stand-ins as real widgets on the offscreen platform.
#include "platform/ui/Application.h"
#include "platform/ui/BitBtn.h"
#include "platform/ui/DataModule.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/Picture.h"
#include "platform/ui/ProgressBar.h"
#include "tests/platform/ui/EventCounter.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form that counts its create and show events and records who sent the first and whether the
// caller's pointer was already set.
class TFrmProbe : public ui::TForm
{
public:
    explicit TFrmProbe(QObject *owner) : ui::TForm(owner)
    {
        setObjectName(QStringLiteral("FrmProbe"));
        // Set in the constructor, so that the handlers are in place before the create step that
        // follows construction.
        OnCreate = [this](QObject *sender) {
            // The null test lets forms be made without a watched pointer; the flag then stays
            // false.
            seenThroughReference = reference && *reference == this;
            createSender = sender;
            ++createCalls;
        };
        OnShow = [this](QObject *) { ++showCalls; };
    }

    static inline TFrmProbe **reference = nullptr;
    bool seenThroughReference = false;
    QObject *createSender = nullptr;
    int createCalls = 0;
    int showCalls = 0;
};

TFrmProbe *gFrmProbe = nullptr;

TEST(Form, CreateFormSetsTheReferenceBeforeOnCreateAndTheApplicationOwnsIt)
{
    TFrmProbe::reference = &gFrmProbe;
    ui::Application().CreateForm(gFrmProbe);
    ASSERT_NE(gFrmProbe, nullptr);
    // Follows the form's lifetime, which the plain global pointer cannot do.
    QPointer<TFrmProbe> form = gFrmProbe;

    EXPECT_TRUE(form->seenThroughReference);
    EXPECT_EQ(form->createSender, form.data());
    // A second call must do nothing: the count below is still 1 after CreateForm has already run
    // the handler.
    form->DoCreate();
    EXPECT_EQ(form->createCalls, 1);
    EXPECT_EQ(form->Owner(), &ui::Application());
    EXPECT_TRUE(form->isWindow());
    // Creating a form does not show it.
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(ui::Application().FindComponent(QStringLiteral("frmprobe")), form.data());

    ui::Application().DestroyComponents();
    EXPECT_TRUE(form.isNull());
    // A plain pointer to a deleted form, cleared by hand.
    gFrmProbe = nullptr;
}

TEST(Form, CreateFormMakesTheNamedClassBehindABaseClassReference)
{
    ui::TForm *embedded = nullptr;
    // Switches the probe's pointer check off; the pointer filled here is a TForm pointer and not
    // one it could watch.
    TFrmProbe::reference = nullptr;
    // The class is named explicitly, because deduced from the pointer it would be the plain TForm.
    ui::Application().CreateForm<TFrmProbe>(embedded);
    auto *probe = dynamic_cast<TFrmProbe *>(embedded);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->createCalls, 1);
    // Also takes the form out of the application's list, as the next test shows.
    delete embedded;
}

TEST(Form, DeletingAnOwnedFormRemovesItFromItsOwner)
{
    auto *form = ui::Create<ui::TForm>(&ui::Application());
    ASSERT_EQ(ui::Application().Components(), (QList<QObject *>{form}));
    delete form;
    EXPECT_EQ(ui::Application().ComponentCount(), 0);
}

TEST(Form, AnyOwnerTakesItsFormsAlongButKeepsThemWindows)
{
    auto widgetOwner = std::make_unique<ui::TForm>();
    // Qt would normally embed a child widget in its parent; a form must remain a window of its own
    // and still be deleted with it.
    QPointer<ui::TForm> childOfWidget = new ui::TForm(widgetOwner.get());
    EXPECT_TRUE(childOfWidget->isWindow());
    EXPECT_EQ(childOfWidget->parentWidget(), widgetOwner.get());

    auto moduleOwner = std::make_unique<ui::TDataModule>();
    QPointer<ui::TForm> childOfModule = new ui::TForm(moduleOwner.get());
    EXPECT_TRUE(childOfModule->isWindow());
    // A data module is no widget and cannot be a parentWidget, so ownership is asked through
    // Owner().
    EXPECT_EQ(childOfModule->Owner(), moduleOwner.get());

    // Both children were made with new and are freed only through their owners.
    widgetOwner.reset();
    moduleOwner.reset();
    EXPECT_TRUE(childOfWidget.isNull());
    EXPECT_TRUE(childOfModule.isNull());
}

TEST(Form, ShowRunsOnShowAtEachShowingAndCloseOnlyHides)
{
    // On the stack, so Close below must not delete the form.
    TFrmProbe form(nullptr);
    form.Show();
    EXPECT_TRUE(form.Visible());
    // Already visible, so this is no new showing and OnShow does not run again.
    form.Show();
    EXPECT_EQ(form.showCalls, 1);
    form.Close();
    EXPECT_FALSE(form.Visible());
    // Showing by property counts just like Show(), which brings the count to 2.
    form.SetVisible(true);
    EXPECT_EQ(form.showCalls, 2);
}

TEST(Form, SingleBorderFixesTheClientSizeAndNoIconsMeansNoSystemMenu)
{
    ui::TForm form;
    // The flags of an untouched form, to show that the buttons checked as missing further down
    // were there before.
    const Qt::WindowFlags sizeable = form.windowFlags();
    EXPECT_TRUE(sizeable & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(sizeable & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(sizeable & Qt::WindowMaximizeButtonHint);

    // Sized before the border is set, because the single border freezes the size the form has at
    // that moment.
    form.resize(585, 98);
    form.SetBorderStyle(ui::TForm::bsSingle);
    form.SetBorderIcons({});
    EXPECT_EQ(form.minimumSize(), QSize(585, 98));
    EXPECT_EQ(form.maximumSize(), QSize(585, 98));
    // The code can still resize a fixed form: the limits move along with the width, and the height
    // of 98 stays.
    form.SetClientWidth(600);
    EXPECT_EQ(form.ClientWidth(), 600);
    EXPECT_EQ(form.maximumSize(), QSize(600, 98));

    const Qt::WindowFlags flags = form.windowFlags();
    // A dialog for the window system, so that it can stand over the
    // window it belongs to (tests/desktop reads its hints back).
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    // Checked one by one, so that a failure names the hint that was left on.
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags & hint) << hint;
}

TEST(Form, ScreenCentredPositionCentresAtShowing)
{
    ui::TForm form;
    form.resize(585, 98);
    // Only stored here; the position is worked out when the form is shown.
    form.SetPosition(ui::TForm::poScreenCenter);
    form.Show();
    // The screen without panels and the like. The frame is measured, not the client area, so
    // borders count too.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    // An odd leftover pixel goes to the right or bottom.
    EXPECT_NEAR(frame.left() - area.left(), area.right() - frame.right(), 1);
    // For example, 215 spare pixels split into 107 before and 108 after, a difference of 1.
    EXPECT_NEAR(frame.top() - area.top(), area.bottom() - frame.bottom(), 1);
}

TEST(Form, DefaultFontIsLiberationSansAtElevenPixelsOnButtonFace)
{
    ui::TForm form;
    // QFontInfo reports the font really in use and not the one asked for, so the test needs
    // Liberation Sans to be installed.
    const QFontInfo font(form.font());
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(form.backgroundRole(), QPalette::Button);
    EXPECT_TRUE(form.autoFillBackground());
}

TEST(Application, ProcessMessagesHandlesPendingEvents)
{
    EventCounter counter;
    // Two events, to show that one call works off the whole queue and not just its first entry.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ui::Application().ProcessMessages();
    EXPECT_EQ(counter.count, 2);
}

// The interactive box, answered by clicking one of its buttons as soon as
// its modal loop runs.
TEST(Application, MessageBoxShowsTheFlagsButtonsAndReturnsTheChosenOne)
{
    // What the box should look like for the flags, which button to press and what the call should
    // then return.
    struct Row
    {
        const char *name;
        int flags;
        QStringList buttons;
        // Differs from the clicked button in some rows, so that the answer is seen to come from
        // the click and not from the default.
        QString defaultButton;
        QMessageBox::Icon icon;
        QString click;
        int expected;
    };
    const Row rows[] = {
        {"yes/no question, yes",
         ui::MB_YESNO | ui::MB_ICONQUESTION,
         {"Sí", "No"},
         "Sí",
         QMessageBox::Question,
         "Sí",
         ui::IDYES},
        {"yes/no, second default, no",
         ui::MB_YESNO | ui::MB_DEFBUTTON2,
         {"Sí", "No"},
         "No",
         QMessageBox::NoIcon,
         "No",
         ui::IDNO},
        {"ok with stop icon",
         ui::MB_OK | ui::MB_ICONSTOP,
         {"Aceptar"},
         "Aceptar",
         QMessageBox::Critical,
         "Aceptar",
         ui::IDOK},
        {"ok/cancel, cancel",
         ui::MB_OKCANCEL | ui::MB_ICONWARNING,
         {"Aceptar", "Cancelar"},
         "Aceptar",
         QMessageBox::Warning,
         "Cancelar",
         ui::IDCANCEL},
        {"retry/cancel, retry",
         ui::MB_RETRYCANCEL | ui::MB_ICONINFORMATION,
         {"Reintentar", "Cancelar"},
         "Reintentar",
         QMessageBox::Information,
         "Reintentar",
         ui::IDRETRY},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Filled while the box is open, because it cannot be relied on once MessageBox has
        // returned.
        QString title, text, defaultText;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A zero timer fires only once an event loop runs, here the modal loop inside MessageBox.
        // It must be set beforehand, since that call blocks until a button is pressed; for the
        // same reason the locals captured by reference are still alive.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The default button may be missing, which gives an empty text and a readable failure.
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QAbstractButton *target = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                buttons << button->text();
                if (button->text() == row.click)
                    target = button;
            }
            ASSERT_NE(target, nullptr);
            // Ends the modal loop, so that MessageBox returns.
            target->click();
        });
        const int result =
            ui::Application().MessageBox(QStringLiteral("Esta seguro de cancelar el proceso?"),
                                         QStringLiteral("Nómina"), row.flags);
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(title, QStringLiteral("Nómina"));
        EXPECT_EQ(text, QStringLiteral("Esta seguro de cancelar el proceso?"));
        EXPECT_EQ(icon, row.icon);
        EXPECT_EQ(defaultText, row.defaultButton);
        // The order of the buttons depends on the platform's style, so only the set of captions is
        // compared.
        buttons.sort();
        QStringList expectedButtons = row.buttons;
        expectedButtons.sort();
        EXPECT_EQ(buttons, expectedButtons);
    }
}

TEST(Label, AutoSizeFollowsTheTextKeepingTheAnchoredEdge)
{
    ui::TForm form;
    auto *left = new ui::TLabel(&form);
    left->setGeometry(160, 8, 50, 13);
    auto *right = new ui::TLabel(&form);
    // The right edge lies at 520 + 56 = 576 and must stay there while the width changes.
    right->setGeometry(520, 8, 56, 13);
    right->SetAlignment(ui::TLabel::taRightJustify);

    // The labels take over the form's font, so its metrics give the expected sizes.
    const QFontMetrics metrics(form.font());
    // The trailing blanks count towards the width, and an empty caption keeps the width of one
    // blank instead of shrinking to nothing.
    for (const QString &text : {QStringLiteral("0/9 "), QStringLiteral("125/1000 "), QString()}) {
        SCOPED_TRACE(text.toStdString());
        // One label is set through SetCaption and the other through Qt's setText; both must
        // trigger the resizing.
        left->SetCaption(text);
        right->setText(text);
        const int width = metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral(" ") : text);
        EXPECT_EQ(left->geometry(), QRect(160, 8, width, metrics.height()));
        // A text 40 pixels wide, for example, starts at 576 - 40 = 536.
        EXPECT_EQ(right->geometry(), QRect(576 - width, 8, width, metrics.height()));
    }
}

TEST(ProgressBar, PositionStaysWithinTheRangeLikeTheNativeBar)
{
    ui::TProgressBar bar;
    bar.SetMax(9);
    struct Step
    {
        const char *name;
        // A pointer to the setter, so that one table can mix changes of position and of range.
        void (ui::TProgressBar::*set)(int);
        int value;
        int position;
    };
    // The steps share one bar and their order matters: the range shrinks to 5 while the position
    // is 9, which pulls it down to 5, and with a range of 0 a position of 3 is held at 0.
    const Step steps[] = {
        {"inside", &ui::TProgressBar::SetPosition, 4, 4},
        {"past the end", &ui::TProgressBar::SetPosition, 12, 9},
        {"below zero", &ui::TProgressBar::SetPosition, -3, 0},
        {"full", &ui::TProgressBar::SetPosition, 9, 9},
        {"range shrinks", &ui::TProgressBar::SetMax, 5, 5},
        {"range empties", &ui::TProgressBar::SetMax, 0, 0},
        {"nothing to show", &ui::TProgressBar::SetPosition, 3, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        (bar.*step.set)(step.value);
        EXPECT_EQ(bar.Position(), step.position);
        // Qt's own value has to agree with the reported position.
        EXPECT_EQ(bar.value(), step.position);
        // Never Qt's busy indicator, whose range is 0..0.
        EXPECT_GT(bar.maximum(), bar.minimum());
    }
    // Max() still reports the 0 that was set, although Qt's maximum is kept above its minimum.
    EXPECT_EQ(bar.Max(), 0);
    EXPECT_FALSE(bar.isTextVisible());
}

TEST(BitBtn, GlyphStripGivesTheNormalAndDisabledImages)
{
    // Two images of 18 by 18 side by side: red on the left for normal, gray on the right for
    // disabled.
    QImage strip(36, 18, QImage::Format_ARGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 18, 18, Qt::red);
    painter.fillRect(18, 0, 18, 18, Qt::gray);
    // The painter has to let go of the image before the image is converted.
    painter.end();

    ui::TBitBtn button;
    // Set before the glyph, so that the 36 pixels are known to be two images of 18.
    button.SetNumGlyphs(2);
    button.SetGlyph(QPixmap::fromImage(strip));
    EXPECT_EQ(button.iconSize(), QSize(18, 18));
    const QImage normal = button.icon().pixmap(QSize(18, 18), 1.0, QIcon::Normal).toImage();
    const QImage disabled = button.icon().pixmap(QSize(18, 18), 1.0, QIcon::Disabled).toImage();
    // The centre pixel is clear of the seam between the two halves.
    EXPECT_EQ(normal.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_EQ(disabled.pixelColor(9, 9), QColor(Qt::gray));
}

TEST(ResourcePicture, GivesWhatQPixmapReadsInTheFormatOfItsSuffix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage drawn(20, 10, QImage::Format_ARGB32);
    // Half transparent, so that the PNG row also covers the alpha channel, which JPEG cannot
    // store.
    drawn.fill(QColor(10, 20, 30, 128));
    // The painter is a temporary and is finished at the end of this statement, before the image is
    // saved.
    QPainter(&drawn).fillRect(0, 0, 5, 5, Qt::green);
    // Writes the drawing under the given name and in the given format, which may disagree on
    // purpose, and returns the path in the local file encoding.
    const auto save = [&](const char *name, const char *format) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(drawn.save(path, format));
        return QFile::encodeName(path);
    };
    for (const QByteArray &path : {save("glyph.png", "PNG"), save("logo.jpg", "JPEG")}) {
        SCOPED_TRACE(path.toStdString());
        const QPixmap picture = ui::ResourcePicture(path.constData());
        EXPECT_EQ(picture.size(), QSize(20, 10));
        // Compared with QPixmap's reading of the same file and not with the drawing, because JPEG
        // loses detail and transparency.
        EXPECT_EQ(picture.toImage(), QPixmap(QString::fromLocal8Bit(path)).toImage());
    }
    // Not the format its name says (QPixmap would read it anyway), and missing.
    EXPECT_TRUE(ui::ResourcePicture(save("photo.png", "JPEG").constData()).isNull());
    // A missing picture gives a null pixmap and no exception.
    EXPECT_TRUE(ui::ResourcePicture(":/no/such/picture.png").isNull());
}

} // namespace
