#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace rtl {

// A line-oriented text file for output, as the runtime's text-file
// variables: assign a name, open it by replacing or extending, write lines,
// close. Text is written as UTF-8 with LF line ends. Every failure raises
// EInOutError with the system's error number; writing to a file that is not
// open fails with the runtime's number 103 ("archivo no abierto").
class TextFile
{
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;

    // The name may be a Windows path; it is mapped with MapWindowsPath.
    void AssignFile(const QString &fileName);
    const QString &FileName() const { return m_fileName; }

    void Rewrite(); // create or replace
    void Append();  // extend, creating the file when missing
    void Write(const QString &text);
    void WriteLn(const QString &text);
    void CloseFile();
    bool IsOpen() const;

private:
    void openWith(QIODevice::OpenMode mode);
    void put(const QByteArray &bytes);

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};

} // namespace rtl
