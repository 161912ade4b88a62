/*
 * Turns INI text into a hash of sections, each a hash of keys and values, and answers lookups from
 * memory. The path constructor and FromBytes ignore the bad line that parse reports, while
 * LoadStrict reads through a descriptor with a size limit and turns each failure it detects into
 * EInOutError. Parsing and lookups normalise names with the same Trim and UpperCase, so both sides
 * must change together.
 */
#include "IniFile.h"

#include "Exception.h"
#include "NumberReading.h"
#include "Strings.h"
#include "WinPath.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString is what runs the decoder, so hasError() means something only
    // after this line. A single invalid sequence makes the whole file read as Latin-1.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString unquote(const QString &value)
{
    // The length test keeps a lone quote from counting as both ends of a pair; quotes that differ
    // are left in place.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString systemReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso para leerlo");
    case EISDIR:
        return QStringLiteral("es una carpeta");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Text holds no control characters but tab, line breaks and form feed.
bool isText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and so below
        // 0x20; as unsigned they pass, as accented letters need.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || u == 0x7F)
            return false;
    }
    return true;
}

// Reads at most limit + 1 bytes, so that a larger file is told apart
// without reading it whole (a device or a pipe has no size to ask), and
// stops at the first piece that is not text (/dev/zero ends at once).
QByteArray readAtMost(int fd, qsizetype limit, int &error, bool &text)
{
    QByteArray bytes;
    char buffer[65536];
    text = true;
    // A size equal to limit still needs another read to tell the end of the file from more data.
    // The last piece is kept whole, so the result can exceed limit by more than one byte: with a
    // limit of 100, a first read of 500 ends the loop with 500.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt a read before it delivers data; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        const QByteArray piece(buffer, qsizetype(n));
        if (!isText(piece)) {
            text = false;
            break;
        }
        bytes.append(piece);
    }
    return bytes;
}
} // namespace

// Lines that are not INI are skipped and the good ones kept. FileName() gives the mapped path,
// even if the file did not open.
TIniFile::TIniFile(const QString &path) : m_fileName(MapWindowsPath(path))
{
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

TIniFile TIniFile::FromBytes(const QByteArray &bytes)
{
    TIniFile ini;
    ini.parse(bytes);
    return ini;
}

TIniFile TIniFile::LoadStrict(const QString &path, qsizetype maxBytes)
{
    // Only builds the exception; the caller throws it. The code stays 0 when the content is at
    // fault rather than a system call.
    const auto fail = [&](const QString &reason, int error = 0) {
        return EInOutError(
            QStringLiteral("El archivo de configuración %1 no se puede leer: %2").arg(path, reason),
            error);
    };
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started by exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT)
        throw EInOutError(QStringLiteral("No existe el archivo de configuración %1").arg(path),
                          ENOENT);
    if (fd < 0)
        throw fail(systemReason(errno), errno);
    struct stat st
    {
    };
    // From here to the close, failures are recorded instead of thrown, so that the descriptor is
    // released first. A folder needs its own test because opening one read-only succeeds.
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    QByteArray bytes;
    bool text = true;
    if (error == 0 && S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (error == 0 && !(S_ISREG(st.st_mode) && st.st_size > maxBytes))
        bytes = readAtMost(fd, maxBytes, error, text);
    ::close(fd);
    if (error != 0)
        throw fail(systemReason(error), error);
    if (!text)
        throw fail(QStringLiteral("no es un archivo de texto"));
    // A regular file over the limit was never read, so its size is tested again here; bytes.size()
    // covers pipes, devices and a file that grew after fstat. Exactly maxBytes is accepted.
    if ((S_ISREG(st.st_mode) && st.st_size > maxBytes) || bytes.size() > maxBytes)
        throw fail(QStringLiteral("ocupa más de %1 bytes").arg(maxBytes));
    TIniFile ini;
    ini.m_fileName = path;
    if (const int line = ini.parse(bytes); line > 0)
        throw fail(QStringLiteral("la línea %1 no es \"[Sección]\", \"clave=valor\" ni un "
                                  "comentario")
                       .arg(line));
    return ini;
}

// Goes on after a bad line and remembers only the first, counted from 1, so one pass serves both
// tolerant and strict callers.
int TIniFile::parse(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    QHash<QString, QString> *current = nullptr;
    int number = 0;
    int firstBad = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++number;
        const QString l = Trim(line.toString());
        if (l.isEmpty() || l.front() == u';' || l.front() == u'#')
            continue;
        if (l.front() == u'[') {
            const qsizetype close = l.indexOf(u']');
            if (close < 0 && firstBad == 0)
                firstBad = number;
            // For "[Datos]" the bracket is at 6, so 5 characters are taken; without a bracket, -1
            // takes the rest of the line and the section still opens.
            const QString name = UpperCase(Trim(l.mid(1, close < 0 ? -1 : close - 1)));
            // A repeated section continues the earlier one. Inserting can move the hash's entries,
            // so the pointer is taken afresh at each header.
            current = &m_sections[name];
            continue;
        }
        const qsizetype eq = l.indexOf(u'=');
        // Rejects a line before the first section, one without '=' and one with nothing before it.
        if (!current || eq <= 0) {
            if (firstBad == 0)
                firstBad = number;
            continue;
        }
        // Only the first '=' divides, so "a=b=c" stores "b=c" under A. The value is trimmed before
        // it is unquoted, which lets quotes protect blanks at its ends.
        const QString key = UpperCase(Trim(l.left(eq)));
        if (!current->contains(key)) // the first of duplicated keys wins
            current->insert(key, unquote(Trim(l.mid(eq + 1))));
    }
    return firstBad;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_sections.contains(UpperCase(Trim(section)));
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(UpperCase(Trim(section)));
    return s != m_sections.cend() && s->contains(UpperCase(Trim(key)));
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const auto s = m_sections.constFind(UpperCase(Trim(section)));
    if (s == m_sections.cend())
        return def;
    const auto v = s->constFind(UpperCase(Trim(key)));
    // A key that is present with an empty value gives the empty text, not def.
    return v == s->cend() ? def : *v;
}

int32_t TIniFile::ReadInteger(const QString &section, const QString &key, int32_t def) const
{
    int32_t value;
    // A missing key goes through the same conversion as an empty text; value is uninitialised and
    // is used only when the conversion succeeds.
    return TryStrToInt(ReadString(section, key, QString()), value) ? value : def;
}

} // namespace rtl
