/*
 * Starts a child process, waits for it within a time limit and hands back its status and output.
 * ToolOutput builds on RunProgram and turns a non-zero status into a test failure; PdfText builds
 * on ToolOutput and decodes what pdftotext writes. When a tool fails, the caller gets an empty
 * text rather than an exception.
 */
#include "tests/support/RunProgram.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace znmtest {

ProgramRun RunProgram(const QString &program, const QStringList &args, const RunOptions &options)
{
    QProcess process;
    if (options.Environment)
        process.setProcessEnvironment(*options.Environment);
    if (options.MergeChannels)
        process.setProcessChannelMode(QProcess::MergedChannels);
    if (!options.ErrorFile.isEmpty())
        process.setStandardErrorFile(options.ErrorFile);
    process.start(program, args);
    // Gives the child end of file at once, so one that reads standard input does not wait for the
    // timeout.
    process.closeWriteChannel();
    ProgramRun run;
    // False also when the program could not be started, so Status stays -1 for that as well as for
    // a timeout.
    if (!process.waitForFinished(options.TimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    if (!options.ErrorFile.isEmpty()) {
        QFile file(options.ErrorFile);
        if (file.open(QIODevice::ReadOnly))
            run.Err = file.readAll();
    }
    return run;
}

QByteArray ToolOutput(const QString &program, const QStringList &args)
{
    RunOptions options;
    options.TimeoutMs = 60000;
    const ProgramRun run = RunProgram(program, args, options);
    if (run.Status != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (" << run.Status
                      << "): " << run.Err.toStdString();
        return {};
    }
    return run.Out;
}

QString PdfText(const QString &pdf, int first, int last, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    // The last argument, a dash, sends the text to standard output, where ToolOutput collects it.
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    return QString::fromUtf8(ToolOutput(QStringLiteral("pdftotext"), args));
}

} // namespace znmtest
