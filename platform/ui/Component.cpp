/*
 * Ties a window's lifetime to a non-widget owner through a child object, whichever of the two dies
 * first.
 */
#include "platform/ui/Component.h"

#include "platform/ui/Application.h"

namespace ui::detail {

namespace {

class WindowLink : public QObject
{
public:
    WindowLink(QWidget *window, QObject *owner) : QObject(owner), m_window(window)
    {
        m_connection = QObject::connect(window, &QObject::destroyed, this, [this] {
            // Cleared before the delete, so that the destructor leaves alone a window that is
            // already being destroyed.
            m_window = nullptr;
            delete this;
        });
    }

    ~WindowLink() override
    {
        if (m_window) {
            // Disconnected first: deleting the window emits destroyed, and the lambda would delete
            // this link again.
            QObject::disconnect(m_connection);
            delete m_window;
        }
    }

    QWidget *window() const { return m_window; }

private:
    QWidget *m_window;
    QMetaObject::Connection m_connection;
};

} // namespace

void AttachWindow(QWidget *window, QObject *owner)
{
    new WindowLink(window, owner);
    // Wherever the owner sits, the window must not outlive the widget system.
    Application().WatchShutdown();
}

QWidget *LinkedWindow(const QObject *child)
{
    const auto *link = dynamic_cast<const WindowLink *>(child);
    return link ? link->window() : nullptr;
}

} // namespace ui::detail
