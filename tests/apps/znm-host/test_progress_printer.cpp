#include "apps/znm-host/BatchRun.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using znmhost::ProgressPrinter;
using znmhost::ProgressState;

namespace {

// What was written to the terminal so far, read from its master side.
QString Drain(int master)
{
    QByteArray all;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return QString::fromUtf8(all);
}

const ProgressState kState{QStringLiteral("Procesando Información ..."),
                           QStringLiteral("Procesando datos de NM_PRECC en el servidor"),
                           QStringLiteral("2/9 "),
                           2,
                           9,
                           true};

// A resize of the terminal redraws the line at the new width at the next
// check, and only then.
TEST(ProgressPrinterTest, ResizedTerminalGetsTheLineCutToItsNewWidth)
{
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 120;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    FILE *to = fdopen(slave, "w");
    ASSERT_NE(to, nullptr);
    {
        ProgressPrinter printer(to);
        printer.Changed(kState);
        const QString wide = Drain(master);
        EXPECT_TRUE(wide.endsWith(QStringLiteral("\r\x1b[K[%1%2] 2/9 Procesando datos de NM_PRECC "
                                                 "en el servidor")
                                      .arg(QString(6, u'#'), QString(24, u' '))))
            << wide.toStdString();

        printer.CheckResize(); // no resize yet: nothing drawn
        EXPECT_EQ(Drain(master), QString());

        size.ws_col = 60;
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
        // The terminal is not this process's controlling one: signal by hand.
        raise(SIGWINCH);
        printer.CheckResize();
        const QString narrow = Drain(master);
        const QString line = narrow.split(QStringLiteral("\x1b[K")).back();
        EXPECT_EQ(line, QStringLiteral("[%1%2] 2/9 Procesando datos de NM_PRECC en el se")
                            .arg(QString(3, u'#'), QString(12, u' ')));
        EXPECT_EQ(line.size(), 59);
        printer.Closed();
    }
    std::fclose(to);
    close(master);
}

// To a file: plain lines, numbered by the steps the dialog named, and its
// last counter at the end.
TEST(ProgressPrinterTest, ToAFileOneLinePerStep)
{
    FILE *to = std::tmpfile();
    ASSERT_NE(to, nullptr);
    {
        ProgressPrinter printer(to);
        ProgressState s = kState;
        s.SubMessage.clear();
        s.Counter = QStringLiteral("0/0 "); // the empty start
        s.Position = 0;
        printer.Changed(s);
        s.Counter = QStringLiteral("0/9 ");
        printer.Changed(s);
        s.SubMessage = QStringLiteral("Procesando datos de NM_PREPA en el servidor");
        printer.Changed(s);
        s.SubMessage =
            QStringLiteral("Procesando datos de NM_PREAU en el servidor"); // first failed
        printer.Changed(s);
        s.SubMessage.clear();
        s.Counter = QStringLiteral("1/9 ");
        printer.Changed(s);
        printer.Closed();
        printer.Closed();
    }
    std::rewind(to);
    char buffer[4096] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, to);
    std::fclose(to);
    EXPECT_EQ(QString::fromUtf8(buffer, qsizetype(n)),
              QStringLiteral("Procesando Información ...\n"
                             "[1/9] Procesando datos de NM_PREPA en el servidor\n"
                             "[2/9] Procesando datos de NM_PREAU en el servidor\n"
                             "Completado: 1/9\n"));
}

} // namespace
