#include "StartupParameters.h"

#include "platform/rtl/Strings.h"

namespace {
qsizetype skipBlanks(QStringView s, qsizetype from, qsizetype end)
{
    while (from < end && rtl::IsBlank(s[from]))
        ++from;
    return from;
}
} // namespace

QStringList TokenizeStartupParameters(QString &text)
{
    QStringList entries;
    const QStringView s(text);
    // Only the front of the text is consumed, so its trimmed end never
    // moves: `end` is one past the last non-blank character.
    qsizetype end = s.size();
    while (end > 0 && rtl::IsBlank(s[end - 1]))
        --end;
    qsizetype pos = 0; // the first pass takes the text as passed
    while (skipBlanks(s, pos, end) < end) {
        QString buffer;
        qsizetype i = pos;
        for (;; ++i) {
            const QChar c = s[i];
            if (c == u'"') {
                const qsizetype close = s.indexOf(u'"', i + 1);
                if (close < 0) {
                    entries << rtl::Trim(buffer);
                    pos = skipBlanks(s, i + 1, end);
                } else {
                    entries << rtl::Trim(buffer + s.mid(i + 1, close - i - 1).toString());
                    pos = skipBlanks(s, close + 1, end);
                }
                break;
            }
            if (c != u' ')
                buffer += c;
            // The token ends at a space or with the last non-blank character.
            if (c == u' ' || i + 1 >= end) {
                entries << rtl::Trim(buffer);
                pos = skipBlanks(s, i + 1, end);
                break;
            }
        }
    }
    // One pass that keeps the other entries in order: removing each
    // condition in place would move the rest of the list every time.
    QString first;
    bool found = false;
    QStringList kept;
    kept.reserve(entries.size());
    for (QString &entry : entries) {
        if (rtl::UpperCase(entry.left(3)) == QLatin1String("AND")) {
            if (!found)
                first = entry;
            found = true;
        } else {
            kept << std::move(entry);
        }
    }
    text = first;
    return kept;
}
