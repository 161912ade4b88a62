#include "platform/ui/Form.h"

#include "platform/ui/WindowHints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace ui {

QFont DefaultFormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

TForm::TForm(QObject *owner) : QWidget(nullptr), m_owner(owner)
{
    if (auto *ownerWidget = qobject_cast<QWidget *>(owner))
        setParent(ownerWidget);
    else if (owner)
        detail::AttachWindow(this, owner);
    ApplyWindowFlags();
    setFont(DefaultFormFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

TForm::~TForm() = default;

void TForm::SetClientWidth(int width)
{
    ApplySize(width, height());
}

void TForm::SetClientHeight(int height)
{
    ApplySize(width(), height);
}

void TForm::ApplySize(int width, int height)
{
    if (m_borderStyle == bsSingle || m_borderStyle == bsDialog)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ApplySize(width(), height());
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    m_borderIcons = icons;
    ApplyWindowFlags();
}

// Only the hints asked for: a title bar without a system menu has no close,
// minimise or maximise box either.
void TForm::ApplyWindowFlags()
{
    const bool wasVisible = isVisible();
    // A window without title-bar boxes is a dialog for the window system:
    // window managers keep it over the window it stands for
    // (WM_TRANSIENT_FOR is only written for dialogs) and offer it fewer
    // boxes.
    const bool boxless = m_borderStyle != bsNone && !(m_borderIcons & biSystemMenu);
    Qt::WindowFlags flags = m_borderStyle == bsDialog || boxless ? Qt::Dialog : Qt::Window;
    if (m_borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_borderIcons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (m_borderStyle != bsDialog && (m_borderIcons & biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (m_borderStyle != bsDialog && (m_borderIcons & biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

// A window shown from hidden comes up in front; nothing more to ask for.
void TForm::Show()
{
    show();
}

void TForm::Close()
{
    hide();
}

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Close();
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

// A show event of our own making comes before the window reaches the screen;
// the window system's own ones (restoring a minimised window) are no showing.
void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (isWindow()) {
        StandOverActiveWindow();
        if (m_borderStyle != bsNone && !(m_borderIcons & biSystemMenu))
            AskTitleBarWithoutBoxes(windowHandle(), m_borderStyle == bsSizeable);
    }
    if (m_position == poScreenCenter)
        CentreOnScreen();
    if (OnShow)
        OnShow(this);
}

void TForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

// A form that the application owns stands over the window the person works
// in, so that the window manager keeps it in front of that window and
// groups it with it. Called before the window is mapped.
void TForm::StandOverActiveWindow()
{
    QWindow *own = windowHandle();
    if (!own || parentWidget())
        return;
    QWidget *active = QApplication::activeWindow();
    if (!active || active == this || active->window() == this)
        return;
    own->setTransientParent(active->window()->windowHandle());
}

void TForm::CentreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the frame; the frame is known once the window exists.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

} // namespace ui
