/*
 * Puts the module's form into a host window with a status line below it. Resizes of the area go to
 * the module, which sizes its own form. The form is only borrowed: the destructor gives it back
 * before Qt deletes the children.
 */
#include "apps/znm-host/HostWindow.h"

#include "platform/rtl/Exception.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace znmhost {

namespace {

// The client area that the form fills: its size goes to the module.
class ResizingArea : public QWidget
{
public:
    ResizingArea(ModuleLibrary &module, QWidget *parent) : QWidget(parent), m_module(module) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_module.Resize(event->size().width(), event->size().height());
    }

private:
    ModuleLibrary &m_module;
};

} // namespace

QWidget *FindModuleForm(uint32_t handle)
{
    // Handle 0, a failed load, is answered without a lookup.
    return handle ? QWidget::find(WId(handle)) : nullptr;
}

HostWindow::HostWindow(ModuleLibrary &module, uint32_t handle, const QString &session)
{
    QWidget *form = FindModuleForm(handle);
    if (!form)
        throw rtl::Exception(
            QStringLiteral("La ventana %1 que devolvió el módulo no es de este proceso")
                .arg(handle));
    // The guarded pointer turns null if the module deletes the form first.
    m_form = form;
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(form->windowTitle());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new ResizingArea(module, this);
    m_area->setObjectName(QStringLiteral("FormArea"));
    m_area->setMinimumSize(200, 100);
    layout->addWidget(m_area, 1);
    m_status = new QLabel(session, this);
    m_status->setObjectName(QStringLiteral("SessionStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);

    const QSize designed = form->size();
    // Changing the parent hides a widget, hence the show below.
    form->setParent(m_area); // no window flags: a child widget from now on
    form->move(0, 0);
    form->show();
    m_area->resize(designed);
    // Margins and spacing are zero, so the heights simply add up: a form 400 high and a line of 20
    // give 420.
    resize(designed.width(), designed.height() + m_status->sizeHint().height());
}

HostWindow::~HostWindow()
{
    if (m_form) {
        m_form->hide();
        m_form->setParent(nullptr);
    }
}

} // namespace znmhost
