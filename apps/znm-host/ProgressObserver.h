#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace znmhost {

// What the module's progress dialog shows at one moment.
struct ProgressState
{
    QString Headline;   // lblMensaje
    QString SubMessage; // lblSubMensaje
    QString Counter;    // LblRelacion, as shown ("3/9 ")
    int Position = 0;   // the bar's own (clamped) state
    int Maximum = 0;
    bool Visible = false;

    bool operator==(const ProgressState &) const = default;
};

// Watches the progress dialog of a run from outside the module: the
// top-level widget named FrmProgress and its labels and bar, found by
// object name. Without timers: the dialog is read when it is shown or
// hidden and whenever the run pumps messages (the event dispatcher wakes
// at every pump), which the dialog does after each of its updates; it is
// never read in the middle of one. Reports each new state once, and the
// dialog's end (hidden or freed).
class ProgressObserver : public QObject
{
    Q_OBJECT
public:
    struct Listener
    {
        std::function<void(const ProgressState &)> Changed;
        std::function<void()> Closed; // hidden or freed
    };

    // Starts watching at once; needs a QApplication.
    explicit ProgressObserver(Listener listener, QObject *parent = nullptr);
    ~ProgressObserver() override;

    // The dialog now, or null when there is none.
    QWidget *Dialog() const { return m_dialog; }
    // Whether a dialog has appeared since the observer started.
    bool DialogSeen() const { return m_seen; }
    // The last state reported.
    const ProgressState &Last() const { return m_last; }

    // Reads the dialog now (a message box handler calls it before it
    // prints, so the bar is complete first).
    void Sample();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Track(QWidget *dialog);
    void Lost();

    Listener m_listener;
    QPointer<QWidget> m_dialog;
    bool m_seen = false;
    bool m_open = false; // between the dialog's first state and its end
    ProgressState m_last;
};

// Reads the state of a dialog widget by its children's names.
ProgressState ReadProgress(const QWidget &dialog);

} // namespace znmhost
