/*
 * Reports a dialog's progress to two callbacks by reading its widgets from outside. The
 * application-wide event filter finds the dialog when it is shown or hidden and tracks it, and the
 * dispatcher's wake-ups then trigger further readings. Sample compares each reading with the last
 * one reported, and Lost ends the report when the dialog hides or is destroyed.
 */
#include "apps/znm-host/ProgressObserver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

namespace znmhost {

namespace {

const QString kDialogName = QStringLiteral("FrmProgress");

QString LabelText(const QWidget &dialog, const char *name)
{
    const auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

} // namespace

// A child that is not found leaves its field empty or 0.
ProgressState ReadProgress(const QWidget &dialog)
{
    ProgressState s;
    s.Headline = LabelText(dialog, "lblMensaje");
    s.SubMessage = LabelText(dialog, "lblSubMensaje");
    s.Counter = LabelText(dialog, "LblRelacion");
    if (const auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))) {
        s.Position = bar->value();
        s.Maximum = bar->maximum();
    }
    s.Visible = dialog.isVisible();
    return s;
}

ProgressObserver::ProgressObserver(Listener listener, QObject *parent)
    : QObject(parent), m_listener(std::move(listener))
{
    qApp->installEventFilter(this);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &ProgressObserver::Sample);
}

ProgressObserver::~ProgressObserver()
{
    // The application object may already be gone, and qApp is then null.
    if (qApp)
        qApp->removeEventFilter(this);
}

void ProgressObserver::Track(QWidget *dialog)
{
    if (m_dialog == dialog)
        return;
    // The early return above keeps repeated shows of one dialog from connecting destroyed twice.
    m_dialog = dialog;
    m_seen = true;
    connect(dialog, &QObject::destroyed, this, [this] { Lost(); });
}

void ProgressObserver::Lost()
{
    // Hiding and then freeing a dialog calls Closed once, because the first call clears m_open.
    if (m_open) {
        m_open = false;
        if (m_listener.Closed)
            m_listener.Closed();
    }
}

void ProgressObserver::Sample()
{
    if (!m_dialog)
        return;
    const ProgressState now = ReadProgress(*m_dialog);
    if (!now.Visible) {
        Lost();
        return;
    }
    // A dialog shown again with the same values is still reported, since m_open is false after its
    // end.
    if (m_open && now == m_last)
        return;
    m_open = true;
    m_last = now;
    if (m_listener.Changed)
        m_listener.Changed(now);
}

bool ProgressObserver::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow() || widget->objectName() != kDialogName)
        return false;
    // Read between the dialog's own steps only: at its showing and hiding
    // and at every pump, never in the middle of one of its updates.
    Track(widget);
    Sample();
    return false;
}

} // namespace znmhost
