#pragma once

#include <QString>

namespace rtl {

// The suite names files by Windows paths ("C:\\Talvex\\Version\\Textos.ini").
// Here a drive letter maps to a folder under a root directory: the
// environment variable ZNM_WINDOWS_ROOT, or ~/.local/share/ZNmPrgse/drives
// when it is not set; C:\a\b becomes <root>/c/a/b. Each component is
// matched ignoring case against what exists on disk (the original file
// system ignores case); components that do not exist keep their spelling.
// A path without a drive letter keeps its form, with '\' read as '/'.
QString MapWindowsPath(const QString &path);

// The root the drive letters map to (see above).
QString WindowsRoot();

// Case-insensitive resolution of an already POSIX path, component by
// component, from its first existing folder.
QString ResolvePathIgnoringCase(const QString &posixPath);

} // namespace rtl
