#pragma once

#include <QString>

namespace rtl {

// A blank is any character with a code up to 32 (space and controls).
inline bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

// Only the ASCII letters change; every position keeps its character count.
QString UpperCase(const QString &s);
QString LowerCase(const QString &s);

// The first n characters (all of them when shorter, none for n <= 0).
QString LeftStr(const QString &s, qsizetype n);

// Case-insensitive (ASCII) search and replace of every occurrence.
QString ReplaceAllIgnoreCase(const QString &s, const QString &what, const QString &with);

} // namespace rtl
