#pragma once

#include "platform/ui/Component.h"

#include <QPointer>
#include <QWidget>

namespace ui {

// A close request's handler: clears CanClose to keep the window open.
using TCloseQueryEvent = std::function<void(QObject *sender, bool &CanClose)>;

// The platform's form: a top-level window whose client area is the widget.
//
// Owner: a widget owner keeps the form as a child window (deleted with it);
// any other owner, the application included, keeps it through a link child.
// A form starts hidden. Show() shows it and runs OnShow; Close() hides it,
// never deletes it.
//
// Create handler: OnCreate runs from DoCreate(), which CreateForm and
// ui::Create call once the most derived constructor is done. A derived form
// binds its handlers in its constructor, as its form layout would.
//
// A close request from the window system (the title bar's close box,
// Alt+F4) asks OnCloseQuery first; the window closes (hides) only if the
// handler leaves CanClose true.
//
// Shown as a window, a form without a parent widget stands over the
// program's active window (transient for it), and a title bar without
// boxes is asked of the window manager as such (see docs/ui.md).
//
// Defaults: sizeable border with all title-bar icons, designed position,
// face colour of buttons, Liberation Sans at 11 pixels. Border style,
// border icons and position are properties so that form layouts can set them.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(TPosition Position READ Position WRITE SetPosition)
public:
    enum TBorderStyle
    {
        bsNone,
        bsSingle,
        bsSizeable,
        bsDialog
    };
    Q_ENUM(TBorderStyle)
    enum TBorderIcon
    {
        biSystemMenu = 0x1,
        biMinimize = 0x2,
        biMaximize = 0x4
    };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
    Q_FLAG(TBorderIcons)
    enum TPosition
    {
        poDesigned,
        poScreenCenter
    };
    Q_ENUM(TPosition)

    explicit TForm(QObject *owner = nullptr);
    ~TForm() override;

    QObject *Owner() const { return m_owner; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }

    void Show();
    void Close();
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible);

    // Runs OnCreate with the form as sender; only the first call does.
    void DoCreate();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ApplyWindowFlags();
    void StandOverActiveWindow();
    void ApplySize(int width, int height);
    void CentreOnScreen();

    QPointer<QObject> m_owner;
    TBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = TBorderIcons(biSystemMenu | biMinimize | biMaximize);
    TPosition m_position = poDesigned;
    bool m_created = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm::TBorderIcons)

// Liberation Sans at 11 pixels: the metric stand-in for the forms' 8-point
// system font.
QFont DefaultFormFont();

} // namespace ui
