// Screenshots on a real X server (Xvfb, through xvfb-run): znm-host's frame
// with the embedded form, and the progress dialog during a run, as the X
// server shows them. Written as PNG artifacts to ZNM_TEST_TMP/artifacts/.

#include "apps/znm-host/HostWindow.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until the window's first exposure on the X server
// has been handled (so it is painted), or ten seconds have passed.
bool WaitUntilExposed(QWidget &widget)
{
    QWindow *window = widget.windowHandle();
    if (!window)
        return false;
    if (window->isExposed())
        return true;
    QEventLoop loop;
    struct ExposeFilter : QObject
    {
        QEventLoop *Loop = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Expose)
                QMetaObject::invokeMethod(Loop, &QEventLoop::quit, Qt::QueuedConnection);
            return false;
        }
    } filter;
    filter.Loop = &loop;
    window->installEventFilter(&filter);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    window->removeEventFilter(&filter);
    return window->isExposed();
}

// What the X server shows of a top-level widget, once what changed since
// its last paint (a label set inside the run) has been painted and sent.
QImage ScreenShot(QWidget &widget)
{
    widget.repaint();
    return widget.screen()->grabWindow(widget.winId()).toImage();
}

int DistinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void Save(const QImage &image, const QString &name)
{
    const QString path = e2e::ArtifactsDir() + u'/' + name;
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    const QImage back(path);
    EXPECT_EQ(back.size(), image.size());
}

TEST(Screenshots, EmbeddedFormAndProgressDialog)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    znmtest::TestDatabase db(data::Engine::SQLite, znmtest::Content::Demo);
    e2e::LoadedModule module(db.Params());
    znmhost::HostWindow window(e2e::Module(), module.Handle(),
                               QStringLiteral("Empresa 1 · Usuario PRUEBA"));
    window.show();
    ASSERT_TRUE(WaitUntilExposed(window));

    const QImage frame = ScreenShot(window);
    EXPECT_EQ(frame.size(), window.size() * window.devicePixelRatio());
    EXPECT_GE(frame.width(), 790);
    EXPECT_GT(DistinctColours(frame), 8) << "the form is drawn, not a blank window";
    Save(frame, QStringLiteral("host-embedded-form.png"));

    module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
    QImage dialogShot;
    const e2e::RunRecord run =
        module.Accept({}, [&](const znmhost::ProgressState &s, QWidget &dialog) {
            // Halfway: the fifth table under way, four done.
            if (!dialogShot.isNull() || !s.SubMessage.contains(QLatin1String("NM_PREDC")))
                return;
            if (WaitUntilExposed(dialog))
                dialogShot = ScreenShot(dialog);
        });
    EXPECT_EQ(run.Texts(), QStringList{QStringLiteral("Proceso Terminado Exitosamente")});
    ASSERT_FALSE(dialogShot.isNull()) << "the dialog was exposed during the run";
    EXPECT_EQ(dialogShot.size(), QSize(585, 98) * window.devicePixelRatio());
    EXPECT_GT(DistinctColours(dialogShot), 8);
    Save(dialogShot, QStringLiteral("progress-dialog.png"));
}

} // namespace
