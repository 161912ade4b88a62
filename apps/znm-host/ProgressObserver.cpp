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
    if (qApp)
        qApp->removeEventFilter(this);
}

void ProgressObserver::Track(QWidget *dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    m_seen = true;
    connect(dialog, &QObject::destroyed, this, [this] { Lost(); });
}

void ProgressObserver::Lost()
{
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
    if (m_open && now == m_last)
        return;
    m_open = true;
    m_last = now;
    if (m_listener.Changed)
        m_listener.Changed(now);
}

bool ProgressObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window->objectName() != kDialogName)
        return false;
    // A dialog on its way out is no longer read.
    if (event->type() == QEvent::Destroy || event->type() == QEvent::DeferredDelete)
        return false;
    Track(window);
    Sample();
    return false;
}

} // namespace znmhost
