#pragma once

#include <QString>
#include <functional>

namespace ui {

// Message box flags: one button set, plus one icon, plus one default button.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;

inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONSTOP = MB_ICONHAND;
inline constexpr int MB_ICONERROR = MB_ICONHAND;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;

inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

// Results: the button the user chose.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Answers a message box instead of the user: batch mode, tests.
using MessageBoxHandler =
    std::function<int(const QString &text, const QString &caption, int flags)>;

namespace detail {

// The interactive box: a modal QMessageBox with the buttons and icon of the
// flags. Without a widget application there is nobody to ask: the text goes
// to standard error and the answer is the default button.
int ShowMessageBox(const QString &text, const QString &caption, int flags);

// The result of the default button of a flags value (MB_DEFBUTTONn).
int DefaultButtonResult(int flags);

} // namespace detail

} // namespace ui
