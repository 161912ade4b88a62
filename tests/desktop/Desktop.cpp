/*
 * Drives Qt windows from outside and reads them back: Key, Type and Click send input to the X
 * server through xdotool, PlacementOf and Property parse what xwininfo and xprop print, and
 * Screenshot grabs the screen. The external programs run through Tool, which blocks the calling
 * thread without handling Qt events. Input therefore reaches the widgets only when an event loop
 * runs again, so a test follows it with WaitFor or sets a Watch beforehand. Both poll with a
 * QTimer, which also ticks inside a modal dialog's own loop.
 */
#include "tests/desktop/Desktop.h"

#include "tests/e2e/E2eSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace desktop {

namespace {

constexpr int kPollMs = 5;

QString WindowId(const QWidget &window)
{
    // A child widget answers its top-level window's id; winId() creates the native window if there
    // is none yet.
    return QString::number(quint64(window.window()->winId()));
}

// The numbers after "label:" in xwininfo's output.
int InfoValue(const QString &info, const QString &label)
{
    // The match is case-sensitive, so "Width" does not pick up xwininfo's "Border width" line. The
    // sign is accepted because a window may begin left of or above the screen.
    const QRegularExpression line(QRegularExpression::escape(label) +
                                  QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = line.match(info);
    EXPECT_TRUE(m.hasMatch()) << label.toStdString();
    return m.captured(1).toInt();
}

} // namespace

QString Tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also answers false when the program could not be started, so a tool that is
    // not installed ends here too.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void Key(const QString &keys)
{
    Tool(QStringLiteral("xdotool"),
         {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("15"), keys});
}

void Type(const QString &text)
{
    Tool(QStringLiteral("xdotool"),
         {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

void Click(const QWidget &widget)
{
    // mapToGlobal answers Qt's logical coordinates, which equal xdotool's pixels only at a device
    // pixel ratio of 1.
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    Tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
          QStringLiteral("click"), QStringLiteral("1")});
}

bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    // A condition that already holds returns at once, without handling any events.
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = done();
        // The condition is tested before the clock, so one that comes true on the last tick still
        // counts as met.
        if (!met && clock.elapsed() <= limit.count())
            return;
        poll.stop();
        loop.quit();
        // This runs inside whatever loop is on top: a modal window that
        // nobody answered would keep ours from returning. Close them all so
        // that the test can fail.
        if (!met)
            while (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "left open: " << modal->metaObject()->className() << " \""
                              << modal->windowTitle().toStdString() << '"';
                // A dialog may ignore close(); hide() takes it off the modal list all the same, so
                // the while loop ends and nested loops can unwind.
                modal->close();
                modal->hide();
            }
    });
    poll.start(kPollMs);
    loop.exec();
    return met;
}

bool WaitUntilActive(QWidget &window)
{
    const QString id = WindowId(window);
    // The window must be mapped before it can be activated. A timeout here is not reported by
    // itself; the last wait decides the answer.
    WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    Tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), id});
    return WaitFor([&] { return QApplication::activeWindow() == window.window(); });
}

Watch::Watch(std::function<bool()> when, std::function<void()> action)
    : m_timer(std::make_unique<QTimer>())
{
    QObject::connect(m_timer.get(), &QTimer::timeout,
                     [this, when = std::move(when), action = std::move(action)] {
                         if (m_fired || !when())
                             return;
                         // Set and stopped before the action, which may run an event loop of its
                         // own: another tick must not start it twice. Fired() is thus true while
                         // the action is still running.
                         m_fired = true;
                         m_timer->stop();
                         action();
                     });
    m_timer->start(kPollMs);
}

// Defined here because unique_ptr needs the complete QTimer, which the header only declares.
Watch::~Watch() = default;

QMessageBox *ActiveMessageBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && QApplication::activeWindow() == box ? box : nullptr;
}

Placement PlacementOf(const QWidget &window)
{
    const QString info =
        Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), WindowId(window)});
    Placement p;
    p.Client =
        QRect(InfoValue(info, QStringLiteral("Absolute upper-left X")),
              InfoValue(info, QStringLiteral("Absolute upper-left Y")),
              InfoValue(info, QStringLiteral("Width")), InfoValue(info, QStringLiteral("Height")));
    const QStringList extents =
        Property(window, QStringLiteral("_NET_FRAME_EXTENTS")).split(u',', Qt::SkipEmptyParts);
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom.
    // So "1, 1, 20, 5" becomes left 1, top 20, right 1, bottom 5.
    if (extents.size() == 4)
        p.Frame = QMargins(extents[0].trimmed().toInt(), extents[2].trimmed().toInt(),
                           extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
    else
        ADD_FAILURE() << "no _NET_FRAME_EXTENTS: is a window manager running?";
    return p;
}

QString Property(const QWidget &window, const QString &atom)
{
    const QString out =
        Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), WindowId(window), atom}).trimmed();
    // xprop prints "NAME(TYPE) = value" or "NAME(TYPE): value". For example
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x1a00007" ends up as "0x1a00007", the 12 characters
    // of the prefix being cut below.
    const qsizetype at = out.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    if (out.contains(QLatin1String("not found")) || at < 0)
        return QString();
    QString value = out.mid(at + 1).trimmed();
    if (value.startsWith(QLatin1String("window id # ")))
        value = value.mid(12);
    return value;
}

QSize ScreenSize()
{
    // "1280x800" gives 1280 by 800; an unset variable or one without exactly two parts gives an
    // invalid size.
    const QStringList wh = qEnvironmentVariable("ZNM_DESKTOP_SIZE").split(u'x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

QImage Screenshot(const QWidget &window, const QString &artifactName)
{
    const QRect outer = PlacementOf(window).Outer();
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window 0 is the whole screen, so the picture includes the frame and whatever else covers
    // that area.
    const QImage shot =
        screen->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height()).toImage();
    const QString path = e2e::ArtifactsDir() + u'/' + artifactName;
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    return shot;
}

} // namespace desktop
