/*
 * Turns Windows-style paths into paths on this system. Backslashes become slashes first, then a
 * drive letter or a leading double slash is replaced by a folder under the root, and the result is
 * matched against the disk ignoring case. Nothing is created, so a path to a new file comes back
 * usable with its own spelling.
 */
#include "WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace rtl {

QString WindowsRoot()
{
    const QString fromEnv = qEnvironmentVariable("ZNM_WINDOWS_ROOT");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::homePath() + QStringLiteral("/.local/share/ZNmPrgse/drives");
}

QString ResolvePathIgnoringCase(const QString &posixPath)
{
    if (posixPath.isEmpty())
        return posixPath;
    const bool absolute = posixPath.startsWith(u'/');
    const QStringList parts = posixPath.split(u'/', Qt::SkipEmptyParts);
    // The lookup folder and the returned text are kept apart, so a relative path is searched from
    // "." but returned without that prefix.
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString result = absolute ? QStringLiteral("/") : QString();
    bool stillOnDisk = true;
    for (const QString &part : parts) {
        QString chosen = part;
        if (stillOnDisk && part != u'.' && part != QStringLiteral("..")) {
            QDir dir(current);
            // An exact match wins over entries that differ in case. After a component with no
            // match, the rest are appended without looking at the disk.
            if (!QFileInfo::exists(dir.filePath(part))) {
                stillOnDisk = false;
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
                for (const QString &e : entries)
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        stillOnDisk = true;
                        break;
                    }
            }
        }
        current = QDir(current).filePath(chosen);
        if (!result.isEmpty() && !result.endsWith(u'/'))
            result += u'/';
        result += chosen;
    }
    if (posixPath.endsWith(u'/') && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

QString MapWindowsPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 128) {
        const QString drive = p.left(1).toLower();
        QString rest = p.mid(2);
        const bool rooted = rest.startsWith(u'/');
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        QString mapped = WindowsRoot() + u'/' + drive;
        if (!rest.isEmpty())
            mapped += u'/' + rest;
        else if (rooted)
            mapped += u'/';
        return ResolvePathIgnoringCase(mapped);
    }
    // A network path such as \\srv\docs\x becomes <root>/unc/srv/docs/x.
    if (p.startsWith(QStringLiteral("//")))
        return ResolvePathIgnoringCase(WindowsRoot() + QStringLiteral("/unc/") + p.mid(2));
    return ResolvePathIgnoringCase(p);
}

} // namespace rtl
