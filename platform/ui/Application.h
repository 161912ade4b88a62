#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/MessageBox.h"

#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace ui {

class ScopedMessageBoxHandler;
class ScopedExeName;

// The application object: form factory, message pump, company tag, title,
// message box, executable name and the components it owns. There is one per
// process, reached through Application().
//
// Owned components are its QObject children (data modules) and the top-level
// windows attached to it (forms), in creation order. Whatever is still owned
// when the widget application shuts down, or when this object dies, is
// deleted last-created first.
class TApplication : public QObject
{
    Q_OBJECT
public:
    ~TApplication() override;

    // Creates an instance owned by the application (or by owner), sets the
    // caller's reference, then runs the instance's create handler, so the
    // handler can already reach the instance through the reference. If the
    // handler throws, the instance is deleted, the reference is cleared and
    // the error passes on. The instance is of the reference's class, or of
    // the class named first: CreateForm<TFrmDerived>(baseReference).
    template <class T = void, class R> void CreateForm(R *&reference)
    {
        CreateForm<T>(reference, this);
    }
    template <class T = void, class R> void CreateForm(R *&reference, QObject *owner);

    // Handles the pending events and returns; does nothing when there is no
    // Qt application (batch code and unit tests may run without one).
    void ProcessMessages();

    // The current company code, set by the host.
    qint32 Tag() const { return m_tag; }
    void SetTag(qint32 tag) { m_tag = tag; }

    // Until set, the executable's file name without its extension.
    QString Title() const;
    void SetTitle(const QString &title) { m_title = title; }

    // Asks the user (or the installed handler) and returns the IDxxx result.
    int MessageBox(const QString &text, const QString &caption, int flags = MB_OK);

    // The running executable's full path, unless a ScopedExeName says otherwise.
    QString ExeName() const;

    QList<QObject *> Components() const;
    int ComponentCount() const { return int(Components().size()); }
    // By component name, ignoring ASCII case; null when none is called so.
    QObject *FindComponent(const QString &name) const;
    void DestroyComponents();

    // The application's handling of an error that reached it: the message is
    // shown with the title as caption and the stop icon.
    void HandleException(const std::exception &error);

private:
    friend TApplication &Application();
    friend class ScopedMessageBoxHandler;
    friend class ScopedExeName;
    friend void detail::AttachWindow(QWidget *, QObject *);

    TApplication();
    void WatchShutdown();
    static void ShutdownRoutine();

    qint32 m_tag = 0;
    std::optional<QString> m_title;
    std::optional<QString> m_exeName;
    MessageBoxHandler m_messageBoxHandler;
    bool m_watchingShutdown = false;
};

// The process's one application object.
TApplication &Application();

// The simple modal message box: the text, the application's title as
// caption and an OK button.
void ShowMessage(const QString &text);

// Answers every message box of its lifetime through handler; the previous
// handler (or the interactive box) comes back when it ends. Scopes nest.
class ScopedMessageBoxHandler
{
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler);
    ~ScopedMessageBoxHandler();
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler &) = delete;
    ScopedMessageBoxHandler &operator=(const ScopedMessageBoxHandler &) = delete;

private:
    MessageBoxHandler m_previous;
};

// Makes ExeName() answer path for its lifetime (a host named NOMINA.EXE, ...).
class ScopedExeName
{
public:
    explicit ScopedExeName(const QString &path);
    ~ScopedExeName();
    ScopedExeName(const ScopedExeName &) = delete;
    ScopedExeName &operator=(const ScopedExeName &) = delete;

private:
    std::optional<QString> m_previous;
};

template <class T, class R> void TApplication::CreateForm(R *&reference, QObject *owner)
{
    using Instance = std::conditional_t<std::is_void_v<T>, R, T>;
    static_assert(std::is_base_of_v<R, Instance>,
                  "the reference must be able to hold the instance");
    std::unique_ptr<Instance> instance(new Instance(owner));
    reference = instance.get();
    try {
        detail::RunCreateHandler(*instance);
    } catch (...) {
        reference = nullptr;
        throw;
    }
    instance.release();
}

} // namespace ui
