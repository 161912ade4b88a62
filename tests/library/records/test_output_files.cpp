/*
 * Checks how output file names are numbered and when a file counts as in use. The fixture points
 * ZNM_WINDOWS_ROOT at a temporary directory, so a path such as C:\Reportes\Nomina.txt lands on
 * disk under c/Reportes inside it. Tests prepare files through the disk path and then question the
 * library through the Windows path. Where a file must be busy, a helper process holds it until
 * TearDown, or a forked child holds it itself.
 */
#include "library/records/OutputFiles.h"

#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Files under C:\Reportes live in a fresh drive root for each test.
class OutputFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_previous = qgetenv("ZNM_WINDOWS_ROOT");
        qputenv("ZNM_WINDOWS_ROOT", m_root.path().toUtf8());
        ASSERT_TRUE(QDir().mkpath(disk(QString())));
    }
    void TearDown() override
    {
        // The holders end before m_root is destroyed, so no process still has a file open when the
        // directory is removed.
        for (QProcess *p : m_holders) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        qputenv("ZNM_WINDOWS_ROOT", m_previous);
    }

    QString root() const { return m_root.path(); }
    QString disk(const QString &name) const { return root() + "/c/Reportes/" + name; }
    void create(const QString &name)
    {
        QFile f(disk(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Another process that keeps the file open (or locked) until the test ends.
    void holdInAnotherProcess(const QString &name, const QString &how)
    {
        auto *p = new QProcess;
        // Registered before the start, so TearDown also frees the process when an assertion below
        // returns early.
        m_holders << p;
        // The path arrives as $1, since "holder" fills $0. Both scripts print "ready" only once
        // the file is locked or open on descriptor 3, and cat then waits on its input, which keeps
        // the file held.
        const QString script = how == "lock" ? "exec flock \"$1\" sh -c 'echo ready; exec cat'"
                                             : "exec 3<\"$1\"; echo ready; exec cat";
        p->start("/bin/sh", {"-c", script, "holder", disk(name)});
        ASSERT_TRUE(p->waitForStarted());
        ASSERT_TRUE(p->waitForReadyRead(10000));
        ASSERT_EQ(p->readAll().trimmed(), "ready");
    }

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
    QList<QProcess *> m_holders;
};

} // namespace

// A number is added after the first free one is found: with 001 and 002 present, false gives 003.
// With true, an existing file that nobody uses may be taken again, so the answer falls back to
// 001.
TEST_F(OutputFilesTest, SequenceTakesTheFirstFreeNumber)
{
    const QString wanted = QStringLiteral("C:\\Reportes\\Nomina.txt");
    create("Nomina.txt");
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo(wanted, false),
              "C:\\Reportes\\Nomina_001.txt");
    create("Nomina_001.txt");
    create("Nomina_002.txt");
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo(wanted, false),
              "C:\\Reportes\\Nomina_003.txt");
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo(wanted, true), "C:\\Reportes\\Nomina_001.txt");
}

// Even with true, a file in use is passed over, so the search moves on from 001 to 002.
TEST_F(OutputFilesTest, SequenceSkipsAFileHeldOpenByAnotherProcess)
{
    create("Nomina_001.txt");
    holdInAnotherProcess("Nomina_001.txt", "open");
    EXPECT_TRUE(GnOutputFiles::ArchivoenUso("C:\\Reportes\\Nomina_001.txt"));
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\Nomina.txt", true),
              "C:\\Reportes\\Nomina_002.txt");
}

// Only the last extension is split off, so acta.txt.txt keeps its first .txt before the number.
// The number is added although no file has the plain name, and a name without a folder comes back
// without one.
TEST_F(OutputFilesTest, NamesWithoutOrWithSeveralExtensions)
{
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\Nomina", false),
              "C:\\Reportes\\Nomina_001");
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\acta.txt.txt", false),
              "C:\\Reportes\\acta.txt_001.txt");
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo("sin_carpeta.log", false),
              "sin_carpeta_001.log");
}

// Three digits are a minimum width, not a limit: with 001 to 999 taken, the search goes on to
// 1000.
TEST_F(OutputFilesTest, TheThousandthNameHasFourDigits)
{
    for (int n = 1; n <= 999; ++n)
        create(QStringLiteral("Nomina_%1.txt").arg(n, 3, 10, QChar('0')));
    EXPECT_EQ(GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\Nomina.txt", false),
              "C:\\Reportes\\Nomina_1000.txt");
}

TEST_F(OutputFilesTest, InUseCases)
{
    EXPECT_FALSE(GnOutputFiles::ArchivoenUso("C:\\Reportes\\falta.txt"));
    create("libre.txt");
    EXPECT_FALSE(GnOutputFiles::ArchivoenUso("C:\\reportes\\LIBRE.TXT")); // case ignored
    create("solo_lectura.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(disk("solo_lectura.txt")).constData(), 0444), 0);
    // Root can open a 0444 file for writing, so when the tests run as root a failed open alone
    // would not give this answer.
    EXPECT_TRUE(GnOutputFiles::ArchivoenUso("C:\\Reportes\\solo_lectura.txt"));
    create("bloqueado.txt");
    holdInAnotherProcess("bloqueado.txt", "lock");
    EXPECT_TRUE(GnOutputFiles::ArchivoenUso("C:\\Reportes\\bloqueado.txt"));
}

// Where no lease can be had (here: a file of another owner, without the
// capability to lease it), the open files of every process are searched
// instead, and they give the same answers. The probe runs in a child that
// drops root for an unprivileged user.
TEST_F(OutputFilesTest, WithoutALeaseTheProcessesOpenFilesAreSearched)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the probe as another user";
    create("ajeno.txt");
    const QByteArray path = QFile::encodeName(disk("ajeno.txt"));
    // Write permission for everyone keeps the file from counting as in use merely because the
    // other user cannot write to it.
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    // The other user must reach the file.
    for (QString dir = QFileInfo(disk(QString())).absolutePath(); dir.startsWith(root());
         dir = QFileInfo(dir).path())
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it never runs the fixture's cleanup, which
    // would delete the directory the parent still uses. The group is changed first because setuid
    // gives up the right to change it.
    if (child == 0) {
        // Exit code: bit 0 wrong answer for the free file, bit 1 for the
        // held one, 8 could not become the other user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(8);
        // Changing user makes a process undumpable, which hides its own
        // /proc/<pid>/fd from itself.
        ::prctl(PR_SET_DUMPABLE, 1);
        int code = 0;
        const int lease = ::open(path.constData(), O_RDWR);
        // EAGAIN means the lease was refused because the file is open elsewhere, not for lack of
        // permission, so it also counts as a lease being possible. The descriptor is closed before
        // the first question, or it would itself make the file look held.
        if (lease < 0 || ::fcntl(lease, F_SETLEASE, F_WRLCK) == 0 || errno == EAGAIN)
            ::_exit(16); // a lease was possible after all: nothing to show
        ::close(lease);
        if (GnOutputFiles::ArchivoenUso(QStringLiteral("C:\\Reportes\\ajeno.txt")))
            code |= 1;
        // The holder is the child itself, so the search has to see the asking process's own
        // descriptors too.
        const int holder = ::open(path.constData(), O_RDONLY);
        if (!GnOutputFiles::ArchivoenUso(QStringLiteral("C:\\Reportes\\ajeno.txt")))
            code |= 2;
        ::close(holder);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Zero means both answers were right; 3 would mean both were wrong.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(OutputFilesTest, RandomNameHasThreeDigitsUpTo099)
{
    const QRegularExpression shape(R"(^C:\\Reportes\\Errores0\d\d\.txt$)");
    for (int i = 0; i < 20; ++i) {
        // Starts with other text to show that the result replaces what the caller passed in.
        QString name = "previo";
        GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\Errores", "txt", name);
        EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
    }
}

TEST_F(OutputFilesTest, RandomNameGivesUpWhenEveryNameIsTaken)
{
    // Covers all hundred names from 000 to 099. Mode 0444 makes each file count as in use, so no
    // candidate is left and the call must end in an exception.
    for (int n = 0; n <= 99; ++n) {
        const QString name = QStringLiteral("Errores%1.txt").arg(n, 3, 10, QChar('0'));
        create(name);
        ASSERT_EQ(::chmod(QFile::encodeName(disk(name)).constData(), 0444), 0);
    }
    QString name;
    EXPECT_THROW(GnOutputFiles::GenerarSecuenciaArchivo("C:\\Reportes\\Errores", "txt", name),
                 rtl::EInOutError);
}
