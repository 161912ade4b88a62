/*
 * Works on copies and returns new text: trimming, ASCII case change, prefixes and replacement. The
 * trims move an index inward while it meets blanks, so an all-blank text comes back empty. The
 * case changes shift letters by 32 in place and so keep the length, which the replacement relies
 * on.
 */
#include "Strings.h"

namespace rtl {

QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.left(e);
}

QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

QString LeftStr(const QString &s, qsizetype n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString ReplaceAllIgnoreCase(const QString &s, const QString &what, const QString &with)
{
    if (what.isEmpty())
        return s;
    // Matches are found in the upper-cased copies, but the kept pieces are cut from s at the same
    // positions, so their spelling survives.
    const QString us = UpperCase(s), uw = UpperCase(what);
    QString r;
    qsizetype from = 0;
    for (qsizetype at = us.indexOf(uw, from); at >= 0; at = us.indexOf(uw, from)) {
        r += QStringView(s).mid(from, at - from);
        r += with;
        from = at + what.size();
    }
    r += QStringView(s).mid(from);
    return r;
}

} // namespace rtl
