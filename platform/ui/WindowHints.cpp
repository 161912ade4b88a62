/*
 * Writes the _MOTIF_WM_HINTS property on a window over Qt's own xcb connection. The atom is looked
 * up by name, five fields are filled from the resizable flag and the request is flushed; a failed
 * precondition ends the call silently with nothing written.
 */
#include "platform/ui/WindowHints.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ui {

namespace {

// The _MOTIF_WM_HINTS property: five 32-bit fields.
enum : uint32_t
{
    kHintsFunctions = 1u << 0,
    kHintsDecorations = 1u << 1,
    kFuncResize = 1u << 1,
    kFuncMove = 1u << 2,
    kDecorBorder = 1u << 1,
    kDecorResizeHandle = 1u << 2,
    kDecorTitle = 1u << 3,
};

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create a name it does not know yet, so a null reply means the request
    // failed.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

void AskTitleBarWithoutBoxes(QWindow *window, bool resizable)
{
    // The handle is tested first because winId() would otherwise create the native window.
    if (!window || !window->handle())
        return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t hintsAtom = InternAtom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE)
        return;
    // Resizable gives 3, 6, 14 in the first three fields; a fixed size gives 3, 4, 10.
    const uint32_t hints[5] = {
        kHintsFunctions | kHintsDecorations,
        kFuncMove | (resizable ? kFuncResize : 0u),
        kDecorBorder | kDecorTitle | (resizable ? kDecorResizeHandle : 0u),
        0,
        0,
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), hintsAtom,
                        hintsAtom, 32, 5, hints);
    // xcb only queues requests, so without this the property could reach the server late.
    xcb_flush(connection);
}

} // namespace ui
