#pragma once

class QApplication;

namespace ui {

// The program's look and language where Qt draws its own parts: every
// window (message boxes, file dialogs, tool bars, status lines) takes the
// forms' font, DefaultFormFont(), and Qt's own texts (the file dialog, the
// standard buttons, context menus) come from Qt's Spanish translations
// (Debian's qt6-translations-l10n). Call once, after the application
// exists. Answers false when the translations are not installed; the texts
// stay in English then.
bool InstallSpanishDesktop(QApplication &application);

} // namespace ui
