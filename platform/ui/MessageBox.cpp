/*
 * Translates a flags value into a modal box and the clicked button back into an IDxxx result. The
 * flags hold three independent fields, each masked out by its own helper: button set, icon and
 * default button. The same button table serves the interactive box and the answer given without
 * one, so both agree on the default.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <vector>

namespace ui::detail {

namespace {

struct BoxButton
{
    QMessageBox::StandardButton button;
    int result;
    const char16_t *caption;
};

// The buttons of each set, in the order they stand on the box; captions as
// the Spanish system shows them.
std::vector<BoxButton> ButtonsOf(int flags)
{
    const BoxButton ok{QMessageBox::Ok, IDOK, u"Aceptar"};
    const BoxButton cancel{QMessageBox::Cancel, IDCANCEL, u"Cancelar"};
    const BoxButton abort{QMessageBox::Abort, IDABORT, u"Anular"};
    const BoxButton retry{QMessageBox::Retry, IDRETRY, u"Reintentar"};
    const BoxButton ignore{QMessageBox::Ignore, IDIGNORE, u"Omitir"};
    const BoxButton yes{QMessageBox::Yes, IDYES, u"Sí"};
    const BoxButton no{QMessageBox::No, IDNO, u"No"};
    // The set is a number, not separate bits: 0x124 gives 4, yes and no. An unlisted number gives
    // OK alone, so the list is never empty.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
    }
}

QMessageBox::Icon IconOf(int flags)
{
    // Compared as a whole as well: 0x30 is the warning icon, not 0x10 and 0x20 together.
    switch (flags & 0xF0) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

std::size_t DefaultIndex(int flags, std::size_t count)
{
    // For 0x124 the index is 1, the No button. An index past the end, such as the third button of
    // two, falls back to the first.
    const std::size_t index = (flags & 0xF00) >> 8;
    return index < count ? index : 0;
}

} // namespace

int DefaultButtonResult(int flags)
{
    const auto buttons = ButtonsOf(flags);
    return buttons[DefaultIndex(flags, buttons.size())].result;
}

int ShowMessageBox(const QString &text, const QString &caption, int flags)
{
    // The cast also fails for an application object without widgets, not just when there is none.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return DefaultButtonResult(flags);
    }

    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const auto buttons = ButtonsOf(flags);
    for (const BoxButton &entry : buttons)
        box.addButton(entry.button)->setText(QString::fromUtf16(entry.caption));
    // Set after the loop, since the box can only find a default among buttons already added.
    box.setDefaultButton(buttons[DefaultIndex(flags, buttons.size())].button);
    box.exec();

    const auto chosen = box.standardButton(box.clickedButton());
    for (const BoxButton &entry : buttons) {
        if (entry.button == chosen)
            return entry.result;
    }
    // Closed without a button (only boxes with an escape button allow it).
    return IDCANCEL;
}

} // namespace ui::detail
