#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// Running programs from tests: the programs under test (znm-host,
// znm-demodb) and the tools that read their output back (pdftotext and
// the other poppler tools).
namespace znmtest {

struct RunOptions
{
    // The program's environment; the test's own when not given.
    std::optional<QProcessEnvironment> Environment;
    // Standard error into standard output, in the order written.
    bool MergeChannels = false;
    // Standard error into this file (a log, not a pipe) and read back from
    // it; empty: a pipe.
    QString ErrorFile;
    int TimeoutMs = 240000;
};

struct ProgramRun
{
    // The exit code; -1 when it did not finish in time (it is killed),
    // -2 when it crashed.
    int Status = -1;
    QByteArray Out; // with MergeChannels, everything it wrote
    QByteArray Err;
};

// Runs a program to its end, with standard input closed.
ProgramRun RunProgram(const QString &program, const QStringList &args,
                      const RunOptions &options = {});

// The standard output of a tool that must succeed; a failure is a test
// failure with the tool's standard error, and gives an empty output.
QByteArray ToolOutput(const QString &program, const QStringList &args);

// A PDF file as pdftotext reads it (UTF-8): the whole file or pages
// first..last (from 1); `layout` keeps the page's columns. Pages end with
// a form feed.
QString PdfText(const QString &pdf, int first = 0, int last = 0, bool layout = false);

} // namespace znmtest
