// znm-host's window with the module's form on a real X server under the
// openbox window manager, used as a person uses it: keys and clicks from
// xdotool, windows read back with xprop and xwininfo, screenshots of what
// the screen shows in ZNM_TEST_TMP/artifacts. The message boxes and the
// preview are the real, modal ones.

#include "apps/znm-host/HostWindow.h"
#include "host/data/SDCOMConnection.h"
#include "platform/report/PreviewWindow.h"
#include "platform/ui/Desktop.h"
#include "server/Identity.h"
#include "server/NmPrgseServer.h"
#include "tests/desktop/Desktop.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// BoxSays compares these with the whole text of the box. If a message differs by one letter, its
// Watch does not fire and the test waits until its limit.
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kFailure = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
const QString kQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");

// The built-in server, except that one table's call takes eight seconds,
// or less when the test releases it: a long table without a test hook in
// the program.
class SlowTableServer : public appserver::IAppServer
{
public:
    // Shared by the test and the server call, which may be on different threads, hence the
    // atomics. Table is a plain string and has to be set before the run starts.
    struct Control
    {
        QString Table;
        std::atomic<bool> Started{false};
        std::atomic<bool> Finished{false};
        std::atomic<bool> Released{false};
    };
    SlowTableServer(std::unique_ptr<appserver::IAppServer> real, Control &control)
        : m_real(std::move(real)), m_control(control)
    {
    }
    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override
    {
        m_real->ProviderGetData(provider, commandText, params, into);
    }
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        // The first parameter is the table's name; calls for other tables go straight through.
        if (params[0].ToString() == m_control.Table) {
            m_control.Started = true;
            // 800 naps of 10 ms make the eight seconds. Released is looked at between naps, so a
            // release takes effect after about 10 ms.
            for (int i = 0; i < 800 && !m_control.Released; ++i)
                std::this_thread::sleep_for(10ms);
        }
        const int32_t result = m_real->ExecRemoteFunction(name, params, output, errorText);
        // Set only after the real call has returned, so Started without Finished means that this
        // table is still being processed.
        if (params[0].ToString() == m_control.Table)
            m_control.Finished = true;
        return result;
    }
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        return m_real->Invoke(method, inputs, output, message);
    }

private:
    std::unique_ptr<appserver::IAppServer> m_real;
    // Owned by the test and only referred to here, so it has to outlive the calls.
    Control &m_control;
};

const QString kSlowProgId = QStringLiteral("ZNmPrgse.Lento");

class DesktopTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The X tools need real X window ids, which Qt's other platform plugins do not give.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under tests/desktop/desktop-session.sh";
        ASSERT_TRUE(ui::InstallSpanishDesktop(*qApp)) << "qt6-translations-l10n is missing";
    }
    void SetUp() override
    {
        // The window is built on the module's handle, so the module is loaded first and TearDown
        // releases them in the opposite order.
        module = std::make_unique<e2e::LoadedModule>(db.Params());
        window = std::make_unique<znmhost::HostWindow>(e2e::Module(), module->Handle(),
                                                       QStringLiteral("Empresa 1 · PRUEBA"));
        window->show();
        // xdotool's keys go to whichever window has the focus, so no test may start typing before
        // this one has it.
        ASSERT_TRUE(WaitUntilActive(*window)) << "the host window did not get the focus";
    }
    void TearDown() override
    {
        window.reset();
        module.reset();
    }

    template <class T> T &Child(const char *name) { return module->Child<T>(name); }
    QLineEdit &Box(const char *name) { return Child<QLineEdit>(name); }
    QWidget *Focused() const { return QApplication::focusWidget(); }
    // The box now open says `text`.
    static bool BoxSays(const QString &text)
    {
        // ActiveMessageBox also asks that the box be the active window, so when this is true a key
        // sent next goes to the box.
        QMessageBox *box = ActiveMessageBox();
        return box && box->text() == text;
    }
    static bool NoModal() { return QApplication::activeModalWidget() == nullptr; }

    // Declared before the module, which is loaded with its parameters, so that it is destroyed
    // after it.
    znmtest::TestDatabase db{data::Engine::SQLite, znmtest::Content::Demo};
    std::unique_ptr<e2e::LoadedModule> module;
    std::unique_ptr<znmhost::HostWindow> window;
};

TEST_F(DesktopTest, TypingTheThreeBoxesAndEnterRunsTheProcess)
{
    ASSERT_TRUE(WaitFor([&] { return Focused() == &Box("EdtAnoPres"); }))
        << "typing starts in the year";
    Screenshot(*window, QStringLiteral("desktop-form.png"));

    // Tab goes round the boxes and the accept button; the scroll box and
    // the disabled errors button are no stops.
    const QList<QWidget *> stops = {&Box("EdtSecAnte"), &Box("EdtNroSecu"),
                                    &Child<QWidget>("BitBtnAcepta"), &Box("EdtAnoPres")};
    // The fourth Tab comes back to the year, which leaves the focus where the typing below begins.
    for (QWidget *next : stops) {
        Key(QStringLiteral("Tab"));
        EXPECT_TRUE(WaitFor([&] { return Focused() == next; })) << next->objectName().toStdString();
    }

    // No waits are needed between these: Qt handles the queued keys in order, so each Tab has
    // moved the focus before the next digits arrive.
    Type(QStringLiteral("2026"));
    Key(QStringLiteral("Tab"));
    Type(QStringLiteral("1"));
    Key(QStringLiteral("Tab"));
    Type(QStringLiteral("2"));
    QString fontOfTheBox;
    // Set before the Return that starts the run. The box opens its own modal loop, and the watch
    // has to be polling already to answer it from inside.
    Watch success([] { return BoxSays(kSuccess); },
                  [&] {
                      // Read while the box is open, since the Return below closes it.
                      fontOfTheBox = QFontInfo(ActiveMessageBox()->font()).family();
                      Screenshot(*ActiveMessageBox(), QStringLiteral("desktop-success.png"));
                      Key(QStringLiteral("Return"));
                  });
    Key(QStringLiteral("Return"));
    // Fired() turns true before the action sends its Return, so NoModal() is what waits for the
    // box to be really gone.
    ASSERT_TRUE(WaitFor([&] { return success.Fired() && NoModal(); }))
        << "the success box was not seen and closed";
    EXPECT_EQ(Box("EdtAnoPres").text(), QStringLiteral("2026"));
    EXPECT_EQ(Box("EdtSecAnte").text(), QStringLiteral("1"));
    EXPECT_EQ(Box("EdtNroSecu").text(), QStringLiteral("2"));
    EXPECT_EQ(fontOfTheBox, QStringLiteral("Liberation Sans")) << "one font family";
    EXPECT_TRUE(WaitFor([&] { return Focused() == &Box("EdtAnoPres"); }))
        << "after a run the focus is back in the year";
}

TEST_F(DesktopTest, ARefusalGivesTheFocusBackToTheRefusedBoxWithItsTextSelected)
{
    // The demo data already has a sequence 1 for 2026, so the third value is refused.
    module->Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("1"));
    Watch refusal(
        [] {
            return BoxSays(QStringLiteral("Ya Existe Ese Secuencial para el Año "
                                          "Seleccionado"));
        },
        [&] {
            Screenshot(*ActiveMessageBox(), QStringLiteral("desktop-refusal.png"));
            Key(QStringLiteral("Return"));
        });
    Click(Child<QWidget>("BitBtnAcepta"));
    ASSERT_TRUE(WaitFor([&] { return refusal.Fired() && NoModal(); }));
    // A wait of its own, because the focus can come back some events after the box has closed. The
    // selection is worth checking only once it has.
    ASSERT_TRUE(WaitFor([&] { return Focused() == &Box("EdtNroSecu"); }));
    EXPECT_EQ(Box("EdtNroSecu").selectedText(), QStringLiteral("1"));

    // What is typed replaces the refused value; Enter tries again.
    Type(QStringLiteral("3"));
    Watch success([] { return BoxSays(kSuccess); }, [] { Key(QStringLiteral("Return")); });
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return success.Fired() && NoModal(); }));
    // Without the selection the typed digit would have joined the old one, as "13" or "31"; a lone
    // "3" shows that it was replaced.
    EXPECT_EQ(Box("EdtNroSecu").text(), QStringLiteral("3"));
}

TEST_F(DesktopTest, TheProgressDialogAnswersDuringALongTableAndHasNoTitleBarBoxes)
{
    SlowTableServer::Control slow;
    slow.Table = QStringLiteral("NM_PRECC");
    // Registered under an id of its own, which leaves the module's usual server in place; the
    // factory wraps that real server, so the tables are truly processed.
    appserver::RegisterServer(kSlowProgId, QStringLiteral("{2C61B0D4-0000-4000-8000-00000000D351}"),
                              [&slow](const data::ConnectionParams &params) {
                                  return std::make_unique<SlowTableServer>(
                                      server::CreateNmPrgseServer(server::kNmPrgseProgId, params),
                                      slow);
                              });
    // A destructor does this so that an ASSERT that leaves the test early also unregisters the
    // factory, which holds a reference to the local `slow`.
    struct Unregister
    {
        ~Unregister() { appserver::UnregisterServer(kSlowProgId); }
    } unregister;
    // Has to come before the click on accept, so that the run connects to the slow server.
    Child<host::SDCOMConnection>("DCOMCnction").SetServerName(kSlowProgId);
    module->Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));

    QWidget *dialog = nullptr;
    // Finding the dialog also stores it in `dialog`, which the later watches use. They look at it
    // only after midRun has fired, so it is set by then.
    const auto findDialog = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmProgress") && w->isVisible())
                dialog = w;
        return dialog != nullptr;
    };
    // Filled in by the watches while the windows exist and checked after the run, when the dialog
    // may be gone.
    QString motif, transientFor;
    QElapsedTimer sinceClick;
    qint64 questionMs = -1;
    bool askedDuringTheCall = false;
    bool closeAskedDuringTheCall = false;

    // 1. The long table is under way: the hints, a picture, a click on Cancelar.
    Watch midRun(
        [&] { return slow.Started && findDialog() && dialog->windowHandle()->isExposed(); },
        [&] {
            // In the value expected below, 0x3 says that functions and decorations are both given,
            // 0x4 is move, and 0xa is border (0x2) plus title (0x8).
            motif = Property(*dialog, QStringLiteral("_MOTIF_WM_HINTS"));
            transientFor = Property(*dialog, QStringLiteral("WM_TRANSIENT_FOR"));
            Screenshot(*dialog, QStringLiteral("desktop-progress-mid-run.png"));
            Click(*dialog->findChild<QWidget *>(QStringLiteral("BtnCancel")));
            // Click blocks this thread, so Qt handles the press only after the clock has started;
            // xdotool's own running time is not counted.
            sinceClick.start();
        });
    // 2. Its question, answered No with Escape.
    Watch question([&] { return midRun.Fired() && BoxSays(kQuestion); },
                   [&] {
                       // Taken before the screenshot, whose tools would add their time to it.
                       questionMs = sinceClick.elapsed();
                       askedDuringTheCall = !slow.Finished;
                       Screenshot(*ActiveMessageBox(),
                                  QStringLiteral("desktop-cancel-question.png"));
                       Key(QStringLiteral("Escape"));
                   });
    // 3. The window manager's close request (Alt+F4) asks the same.
    Watch closeRequest([&] { return question.Fired() && NoModal() && dialog->isVisible(); },
                       [&] {
                           // Alt+F4 goes to the focused window; without this it could close
                           // another one, such as the host's.
                           WaitUntilActive(*dialog);
                           Key(QStringLiteral("alt+F4"));
                       });
    // Both questions have the same text. Asking for closeRequest first keeps this watch from
    // answering the earlier one.
    Watch closeQuestion([&] { return closeRequest.Fired() && BoxSays(kQuestion); },
                        [&] {
                            // Read before the release below, after which the call may finish at
                            // any moment.
                            closeAskedDuringTheCall = !slow.Finished;
                            Key(QStringLiteral("Escape"));
                            slow.Released = true; // no need to wait the rest of the table
                        });
    // Both questions were declined, so the run goes on to its normal end.
    Watch success([] { return BoxSays(kSuccess); }, [] { Key(QStringLiteral("Return")); });

    Click(Child<QWidget>("BitBtnAcepta"));
    // Longer than the default 20 seconds, to leave room for the slow table's full eight if nothing
    // releases it.
    ASSERT_TRUE(WaitFor([&] { return success.Fired() && NoModal(); }, 30s));

    // A title bar without boxes asked of the window manager: Motif hints
    // with functions (move only) and decorations (border and title only).
    EXPECT_EQ(motif, QStringLiteral("0x3, 0x4, 0xa, 0x0, 0x0"));
    // xprop prints the id in hexadecimal with 0x in front, which base 16 accepts, so the ids are
    // compared as numbers.
    EXPECT_EQ(transientFor.toULongLong(nullptr, 16), quint64(window->winId()))
        << "transient for the host window: " << transientFor.toStdString();
    EXPECT_TRUE(askedDuringTheCall) << "the question waited for the table's call";
    EXPECT_TRUE(closeAskedDuringTheCall);
    // Recorded and printed but not judged, as it depends on the machine; the checks above only ask
    // that the call was still running.
    RecordProperty("cancel_question_ms", int(questionMs));
    std::printf("the cancel question came %lld ms after the click\n", (long long)questionMs);
    EXPECT_EQ(Box("EdtAnoPres").text(), QStringLiteral("2026"));
}

TEST_F(DesktopTest, TheErrorReportPreviewFitsTheScreenAndItsFileDialogSpeaksSpanish)
{
    // Sequence 9 does not exist: every table is refused.
    module->Fill(QStringLiteral("2026"), QStringLiteral("9"), QStringLiteral("5"));
    Watch failure([] { return BoxSays(kFailure); }, [] { Key(QStringLiteral("Return")); });
    Click(Child<QWidget>("BitBtnAcepta"));
    ASSERT_TRUE(WaitFor([&] { return failure.Fired() && NoModal(); }));
    // The click further down needs the errors button enabled, which the failed run has to have
    // done.
    ASSERT_TRUE(module->ErrorsEnabled());

    report::TPreviewWindow *preview = nullptr;
    Placement placed;
    QString title;
    QStringList dialogButtons;
    QString suggestedName;
    Watch shown(
        [&] {
            // Assigned at each poll until the window is exposed. The watch then stops, so
            // `preview` keeps its value when the file dialog becomes the active modal widget.
            preview = qobject_cast<report::TPreviewWindow *>(QApplication::activeModalWidget());
            return preview && preview->windowHandle() && preview->windowHandle()->isExposed();
        },
        [&] {
            EXPECT_TRUE(WaitUntilActive(*preview));
            // Copied now, because the checks run after the preview has closed.
            placed = PlacementOf(*preview);
            title = preview->windowTitle();
            // The screen size is part of the name, so runs at different sizes keep separate
            // pictures.
            Screenshot(*preview, QStringLiteral("desktop-preview-%1.png")
                                     .arg(qEnvironmentVariable("ZNM_DESKTOP_SIZE")));
            Key(QStringLiteral("ctrl+s")); // the PDF export's file dialog
        });
    Watch fileDialog(
        [&] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return d && d->windowHandle() && d->windowHandle()->isExposed();
        },
        [&] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            EXPECT_TRUE(WaitUntilActive(*d));
            // The '&' marks the shortcut letter: "&Guardar" is kept as "Guardar".
            for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons())
                dialogButtons << b->text().remove(u'&');
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                suggestedName = name->text();
            Screenshot(*d, QStringLiteral("desktop-pdf-dialog.png"));
            // Leaves the dialog without saving, which makes the preview the active modal widget
            // again.
            Key(QStringLiteral("Escape"));
        });
    // The preview is also the active modal widget before the file dialog opens, so fileDialog must
    // have fired first; otherwise this would close the preview too early.
    Watch closed([&] { return fileDialog.Fired() && QApplication::activeModalWidget() == preview; },
                 [&] {
                     EXPECT_TRUE(WaitUntilActive(*preview));
                     Key(QStringLiteral("Escape"));
                 });
    Click(Child<QWidget>("BitBtnErrores"));
    ASSERT_TRUE(WaitFor([&] { return closed.Fired() && NoModal(); }))
        << "preview seen " << shown.Fired() << ", file dialog seen " << fileDialog.Fired();

    const QRect screen(QPoint(0, 0), ScreenSize());
    SCOPED_TRACE(qEnvironmentVariable("ZNM_DESKTOP_SIZE").toStdString());
    EXPECT_TRUE(screen.contains(placed.Outer()))
        << "frame " << placed.Outer().x() << ',' << placed.Outer().y() << ' '
        << placed.Outer().width() << 'x' << placed.Outer().height();
    EXPECT_GT(placed.Frame.top(), 0) << "the window manager framed it";
    EXPECT_LE(placed.Client.width(), 1000);
    EXPECT_LE(placed.Client.height(), 760);
    // On a screen 768 high this asks for at least 688. On one 1080 high it asks for 760, which
    // with the limit above means exactly 760.
    EXPECT_GE(placed.Client.height(), std::min(760, screen.height() - 80))
        << "as tall as the screen allows";
    EXPECT_EQ(title, QStringLiteral("Reporte de Errores"));
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Guardar")))
        << dialogButtons.join(u'|').toStdString();
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Cancelar")));
    EXPECT_EQ(suggestedName, QStringLiteral("Reporte de Errores.pdf"));

    // The PDF's first page, as an artifact beside the screenshots.
    const QString pdf = e2e::ScratchDir() + QStringLiteral("/errores.pdf");
    // Written by the module directly, as the file dialog was left without saving.
    module->ReportToPdf(pdf);
    QProcess render;
    // Renders page 1 only, at 60 dpi. With -singlefile no page number is added, so the result is
    // desktop-report-page1.png.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                  e2e::ArtifactsDir() + QStringLiteral("/desktop-report-page1")});
    ASSERT_TRUE(render.waitForFinished(20000));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
}

} // namespace
