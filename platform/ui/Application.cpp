/*
 * Holds the single application object, which owns components as QObject children, supplies the
 * title and program path, and shows message boxes. Messages and reported exceptions pass through
 * one MessageBox method, which a scoped handler can take over. Components are destroyed either by
 * a Qt post routine at shutdown or by the destructor, whichever comes first.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace ui {

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // Without this, Qt could later call the routine on an application object that no longer
    // exists.
    if (m_watchingShutdown)
        qRemovePostRoutine(&TApplication::ShutdownRoutine);
    DestroyComponents();
}

TApplication &Application()
{
    static TApplication application;
    return application;
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString TApplication::Title() const
{
    if (m_title)
        return *m_title;
    // The file name may come in either path style (see ScopedExeName).
    const QString path = ExeName();
    // lastIndexOf gives -1 when a separator is missing, so a bare name starts at 0.
    // C:\Apps\Demo.exe yields Demo, and a name whose only dot comes first is kept whole.
    const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

int TApplication::MessageBox(const QString &text, const QString &caption, int flags)
{
    if (m_messageBoxHandler)
        return m_messageBoxHandler(text, caption, flags);
    return detail::ShowMessageBox(text, caption, flags);
}

QString TApplication::ExeName() const
{
    if (m_exeName)
        return *m_exeName;
    // Passing an error_code keeps read_symlink from throwing; on failure Qt's own path is used,
    // which needs an application instance.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return QString::fromStdString(path.string());
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QList<QObject *> TApplication::Components() const
{
    QList<QObject *> components;
    for (QObject *child : children()) {
        // A child may be linked to a window; callers then get the window in its place.
        QWidget *window = detail::LinkedWindow(child);
        components.append(window ? window : child);
    }
    return components;
}

QObject *TApplication::FindComponent(const QString &name) const
{
    const QString wanted = rtl::UpperCase(name);
    for (QObject *component : Components()) {
        if (rtl::UpperCase(component->objectName()) == wanted)
            return component;
    }
    return nullptr;
}

void TApplication::DestroyComponents()
{
    // Deleting one component may delete others (a form and what it owns),
    // hence the guarded copy.
    QList<QPointer<QObject>> owned;
    for (QObject *child : children())
        owned.append(child);
    // The newest children go first. A guarded pointer whose object has already gone is null, and
    // deleting null does nothing.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete it->data();
}

void TApplication::HandleException(const std::exception &error)
{
    const auto *own = dynamic_cast<const rtl::Exception *>(&error);
    const QString text = own ? own->Message() : QString::fromUtf8(error.what());
    MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

// Windows must go while the widget application still exists: its destructor
// runs the post routines before it tears the widget system down.
void TApplication::WatchShutdown()
{
    // Registers at most once, and not before a Qt application exists; a call made too early does
    // nothing and may be repeated.
    if (m_watchingShutdown || !QCoreApplication::instance())
        return;
    qAddPostRoutine(&TApplication::ShutdownRoutine);
    m_watchingShutdown = true;
}

void TApplication::ShutdownRoutine()
{
    TApplication &application = Application();
    // The routine is already running, so the destructor has nothing left to remove.
    application.m_watchingShutdown = false;
    application.DestroyComponents();
}

void ShowMessage(const QString &text)
{
    TApplication &application = Application();
    application.MessageBox(text, application.Title(), MB_OK);
}

// The previous handler is kept and put back on destruction, so nested scopes must end in reverse
// order, as local variables do. ScopedExeName follows the same pattern.
ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler handler)
    : m_previous(std::exchange(Application().m_messageBoxHandler, std::move(handler)))
{
}

ScopedMessageBoxHandler::~ScopedMessageBoxHandler()
{
    Application().m_messageBoxHandler = std::move(m_previous);
}

ScopedExeName::ScopedExeName(const QString &path)
    : m_previous(std::exchange(Application().m_exeName, path))
{
}

ScopedExeName::~ScopedExeName()
{
    Application().m_exeName = std::move(m_previous);
}

} // namespace ui
