#pragma once

#include <QHash>
#include <QString>

namespace rtl {

// A read-only settings file in INI form ([Section], key=value lines, ';' or
// '#' comments). Sections and keys are looked up ignoring case, as the
// original platform's INI functions do. The file is read once, when the
// object is made; a missing or unreadable file reads as empty, so every
// lookup gives its default. Text is UTF-8, or Latin-1 when it is not valid
// UTF-8 (files written by older tools).
class TIniFile
{
public:
    // `path` may be a Windows path ("C:\\Talvex\\Version\\Textos.ini"); it is
    // mapped with MapWindowsPath.
    explicit TIniFile(const QString &path);
    // The same reading over bytes already in memory (no file involved).
    static TIniFile FromBytes(const QByteArray &bytes);
    // A settings file that must be read, as a program reads its own: raises
    // EInOutError, with the reason, for a file that cannot be opened, a
    // folder, one larger than maxBytes (told before reading more than
    // that), text with control characters other than blanks and line
    // breaks, or a line that is neither a section, a key=value inside a
    // section, a comment nor blank. The path is taken as it is.
    static TIniFile LoadStrict(const QString &path, qsizetype maxBytes);

    const QString &FileName() const { return m_fileName; }
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Blanks around the value are dropped, and one pair of quotes around it.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // The default when the key is missing or does not read as an integer.
    int32_t ReadInteger(const QString &section, const QString &key, int32_t def) const;

private:
    TIniFile() = default;
    // Returns the number of the first line that is not INI (0: none).
    int parse(const QByteArray &bytes);

    QString m_fileName;
    QHash<QString, QHash<QString, QString>> m_sections; // keys upper-cased
};

} // namespace rtl
