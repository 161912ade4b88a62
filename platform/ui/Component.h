#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

namespace ui {

// An event handler that receives the component that raised the event.
using TNotifyEvent = std::function<void(QObject *sender)>;

// A component type takes part in two-phase creation by offering a public
// DoCreate(), which runs its create handler once construction is complete.
// TForm has one; a data module class may declare its own.
template <class T>
concept HasCreateHandler = requires(T &component)
{
    component.DoCreate();
};

namespace detail {

template <class T> void RunCreateHandler(T &component)
{
    if constexpr (HasCreateHandler<T>)
        component.DoCreate();
}

// Makes a top-level window owned by a non-visual component: the owner keeps
// a small link child that deletes the window when the owner dies, and goes
// away by itself when the window is deleted first. Widgets cannot be QObject
// children of non-widgets, hence the link.
void AttachWindow(QWidget *window, QObject *owner);

// The window held by one of those links, or null for any other object.
QWidget *LinkedWindow(const QObject *child);

} // namespace detail

// Constructs a component with its owner, then runs its create handler. A
// plain `new` skips the create handler; use this or CreateForm instead. When
// the create handler throws, the component is deleted and the error passes on.
template <class T> T *Create(QObject *owner)
{
    std::unique_ptr<T> component(new T(owner));
    detail::RunCreateHandler(*component);
    return component.release();
}

} // namespace ui
