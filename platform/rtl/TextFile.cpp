/*
 * Writes UTF-8 text through a QFile and turns failures into EInOutError. A name is assigned first,
 * then one of the two opening methods creates the QFile, and both write methods pass their bytes
 * to one routine that flushes at once. Assigning a new name while a file is open does not affect
 * that file until the next opening.
 */
#include "TextFile.h"

#include "Exception.h"
#include "WinPath.h"

#include <cerrno>

namespace rtl {

namespace {
constexpr int FileNotOpen = 103;

[[noreturn]] void fail(const QString &what, const QFile *file)
{
    // The callers clear errno beforehand, so a nonzero value belongs to their own operation; an
    // empty name never reaches the system and gives 103.
    const int code = errno != 0 ? errno : FileNotOpen;
    throw EInOutError(QStringLiteral("Error de E/S %1: %2 %3")
                          .arg(code)
                          .arg(what, file ? file->errorString() : QString()),
                      code);
}
} // namespace

TextFile::~TextFile()
{
    if (IsOpen())
        m_file->close(); // a destructor cannot report a late write error
}

void TextFile::AssignFile(const QString &fileName)
{
    m_fileName = MapWindowsPath(fileName);
}

bool TextFile::IsOpen() const
{
    return m_file && m_file->isOpen();
}

void TextFile::openWith(QIODevice::OpenMode mode)
{
    if (IsOpen())
        m_file->close();
    m_file = std::make_unique<QFile>(m_fileName);
    errno = 0;
    if (m_fileName.isEmpty() || !m_file->open(mode))
        fail(QStringLiteral("al abrir '%1':").arg(m_fileName), m_file.get());
}

void TextFile::Rewrite()
{
    openWith(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TextFile::Append()
{
    openWith(QIODevice::WriteOnly | QIODevice::Append);
}

void TextFile::put(const QByteArray &bytes)
{
    if (!IsOpen())
        throw EInOutError(QStringLiteral("Error de E/S 103: archivo no abierto"), FileNotOpen);
    errno = 0;
    // Flushing here makes a full disk show up at the write that caused it.
    if (m_file->write(bytes) != bytes.size() || !m_file->flush())
        fail(QStringLiteral("al escribir '%1':").arg(m_fileName), m_file.get());
}

void TextFile::Write(const QString &text)
{
    put(text.toUtf8());
}

void TextFile::WriteLn(const QString &text)
{
    put(text.toUtf8() + '\n');
}

void TextFile::CloseFile()
{
    if (!IsOpen())
        throw EInOutError(QStringLiteral("Error de E/S 103: archivo no abierto"), FileNotOpen);
    errno = 0;
    const bool ok = m_file->flush();
    m_file->close();
    if (!ok)
        fail(QStringLiteral("al cerrar '%1':").arg(m_fileName), m_file.get());
}

} // namespace rtl
