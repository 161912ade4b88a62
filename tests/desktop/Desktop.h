#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QMessageBox;
class QTimer;

// The program on a real X server with a window manager, as a person meets
// it: keys and clicks go in through xdotool (the X server's test
// extension), windows are read back with xprop and xwininfo as the window
// manager sees them, and screenshots come from the X server's screen.
// Run under tests/desktop/desktop-session.sh.
namespace desktop {

// Runs one of the X tools and answers its standard output; a failure to
// run it or a non-zero exit fails the current test.
QString Tool(const QString &program, const QStringList &arguments);

// Keys by xdotool's names ("Tab", "Return", "alt+F4") and typed text, to
// the window that has the keyboard focus.
void Key(const QString &keys);
void Type(const QString &text);
// A left click at the centre of the widget, on the screen.
void Click(const QWidget &widget);

// Handles events until `done` answers true (checked every few
// milliseconds, also inside modal loops that open meanwhile) or the time
// is up; answers whether it came true.
bool WaitFor(const std::function<bool()> &done,
             std::chrono::milliseconds limit = std::chrono::seconds(20));
// The top-level window is mapped, painted and has the keyboard focus.
bool WaitUntilActive(QWidget &window);

// Runs `action` once, the first time `when` answers true, wherever the
// event loop is (a modal message box's own loop included). Polls every
// few milliseconds while the object lives.
class Watch
{
public:
    Watch(std::function<bool()> when, std::function<void()> action);
    ~Watch();
    bool Fired() const { return m_fired; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_fired = false;
};

// The message box now open in front, if any (shown and active).
QMessageBox *ActiveMessageBox();

// A window as the X server holds it: the client area on the screen and the
// frame the window manager put around it (_NET_FRAME_EXTENTS).
struct Placement
{
    QRect Client;
    QMargins Frame;
    QRect Outer() const { return Client.marginsAdded(Frame); }
};
Placement PlacementOf(const QWidget &window);
// A property of the window as xprop prints it after the '=' or ':'.
QString Property(const QWidget &window, const QString &atom);
// The screen's size (ZNM_DESKTOP_SIZE, as desktop-session.sh started it).
QSize ScreenSize();

// What the screen shows of the window with its frame; saved as a PNG in
// ZNM_TEST_TMP/artifacts.
QImage Screenshot(const QWidget &window, const QString &artifactName);

} // namespace desktop
