/*
 * Copies a statement text in one pass from left to right, dropping the markers and the text of
 * parts meant for another driver. A stack holds one result per open part and a counter tells how
 * many of them fail, so nesting needs no recursion. Malformed markers end the pass with an
 * exception.
 */
#include "host/data/ConditionalSql.h"

#include "platform/rtl/Exception.h"

#include <QList>

namespace host {

namespace {

const QString kOpen = QStringLiteral("{IF ");
const QString kClose = QStringLiteral("{fi}");

[[noreturn]] void Fail(const QString &what, const QString &text)
{
    throw rtl::EDatabaseError(
        QStringLiteral("Parte condicional mal formada (%1) en la sentencia: %2").arg(what, text));
}

} // namespace

QString ApplyConditionalParts(const QString &text, const QString &driverName)
{
    if (!text.contains(QLatin1Char('{')))
        return text;

    QString out;
    out.reserve(text.size());
    // One entry per open part: whether its own condition holds.
    QList<bool> open;
    // Equals the number of false entries in open. With driver PG, "{IF ORA}a{IF PG}b{fi}{fi}c"
    // takes it through 1, 1, 1, 0 and yields "c".
    int failing = 0; // open parts whose condition does not hold
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('{')) {
            if (QStringView(text).sliced(i).startsWith(kOpen)) {
                const qsizetype end = text.indexOf(QLatin1Char('}'), i);
                if (end < 0)
                    Fail(QStringLiteral("\"{IF\" sin \"}\""), text);
                // Spaces around the name do not count: "{IF  ORA }" gives "ORA".
                const QString name = text.mid(i + kOpen.size(), end - i - kOpen.size()).trimmed();
                const bool holds = name == driverName;
                open.append(holds);
                if (!holds)
                    ++failing;
                i = end + 1;
                continue;
            }
            if (QStringView(text).sliced(i).startsWith(kClose)) {
                if (open.isEmpty())
                    Fail(QStringLiteral("\"{fi}\" sin \"{IF\""), text);
                if (!open.takeLast())
                    --failing;
                i += kClose.size();
                continue;
            }
        }
        // A brace that starts neither marker gets here and is copied like other text.
        if (failing == 0)
            out.append(text.at(i));
        ++i;
    }
    if (!open.isEmpty())
        Fail(QStringLiteral("\"{IF\" sin \"{fi}\""), text);
    return out;
}

} // namespace host
