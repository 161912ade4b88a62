#pragma once

class QWindow;

namespace ui {

// Asks the window manager for a title bar without a system menu and without
// close, minimise or maximise boxes (Motif window-manager hints: border and
// title decorations, the move function and, when `resizable`, resizing).
// Qt asks only for the functions in that case, which leaves the
// decorations to the window manager. Does nothing off X11 or without a
// native window. Call it before the window is mapped: window managers read
// the hints when they manage a window.
void AskTitleBarWithoutBoxes(QWindow *window, bool resizable);

} // namespace ui
