#pragma once

#include "apps/znm-host/ModuleLibrary.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace znmhost {

// The host's frame around the module's process form. The form is the
// widget behind the window handle that the load returned (host and module
// share one Qt in one process, so QWidget::find resolves it); it is
// reparented into the frame's client area, and every resize of that area
// reaches the form through the module's CambiarTamano, as the suite's host
// does, rather than through a layout. A status line under the form shows
// the session.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    // Raises rtl::Exception when the handle is not a window of this process.
    HostWindow(ModuleLibrary &module, uint32_t handle, const QString &session);
    // Hands the form back (a top-level window again, hidden) if the module
    // has not freed it yet: freeing it is the module's unload.
    ~HostWindow() override;

    QWidget *Form() const { return m_form; }
    QWidget *FormArea() const { return m_area; }

private:
    QPointer<QWidget> m_form;
    QWidget *m_area = nullptr;
    QLabel *m_status = nullptr;
};

// Finds the widget of a window handle returned by the load; null when the
// handle is no window of this process.
QWidget *FindModuleForm(uint32_t handle);

} // namespace znmhost
