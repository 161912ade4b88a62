#include "OutputFiles.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/WinPath.h"

#include <QDir>
#include <chrono>
#include <random>

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(rtl::MapWindowsPath(path)).constData(), &st) == 0;
}

// Whether any open descriptor of any process we can see, other than
// `ownFd`, refers to the file (device, inode): what fuser reports.
bool heldOpenByAnyone(dev_t dev, ino_t ino, int ownFd)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    const pid_t self = ::getpid();
    bool found = false;
    while (!found) {
        const dirent *p = ::readdir(proc);
        if (!p)
            break;
        char *end;
        const long pid = std::strtol(p->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray(p->d_name) + "/fd";
        DIR *fds = ::opendir(fdDir.constData());
        if (!fds)
            continue; // another user's process, or it just ended
        while (const dirent *f = ::readdir(fds)) {
            const int fd = std::atoi(f->d_name);
            if (f->d_name[0] == '.' || (pid == self && fd == ownFd))
                continue;
            struct stat st;
            if (::stat((fdDir + '/' + f->d_name).constData(), &st) == 0 && st.st_dev == dev &&
                st.st_ino == ino) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

enum class Openers
{
    None,    // no other open file refers to it
    Some,    // another open file does
    Unknown, // no lease could be had here: the kernel did not say
};

// A lease broken while we hold it signals this process. The signal chosen
// is one the system ignores by default and that the process leaves so;
// without one no lease is taken, so nothing of ours can end the process.
int QuietLeaseSignal()
{
    for (const int signal : {SIGURG, SIGWINCH}) {
        struct sigaction action;
        if (::sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
            (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN))
            return signal;
    }
    return 0;
}

// A write lease is granted only while no other open file (in any process,
// this one included) refers to the file, so taking one and giving it back
// at once answers the question in two system calls. It cannot be had on a
// file of another owner without CAP_LEASE, on file systems without leases
// or with leases disabled: then the answer is Unknown.
Openers OpenersByLease(int fd)
{
    const int signal = QuietLeaseSignal();
    if (signal == 0 || ::fcntl(fd, F_SETSIG, signal) != 0)
        return Openers::Unknown;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return Openers::None;
    }
    return errno == EAGAIN ? Openers::Some : Openers::Unknown;
}

// Opens the existing file with `flags` and tells whether it is to be
// had exclusively: nobody else holds it open or locked.
bool openExclusively(const QString &path, int flags)
{
    const QByteArray native = QFile::encodeName(rtl::MapWindowsPath(path));
    const int fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool exclusive = true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        exclusive = false; // read-only counts as taken, even for root
    } else {
        struct flock probe = {};
        probe.l_type = F_WRLCK; // reports any conflicting lock
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
            exclusive = false; // a record lock of another process
        else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            exclusive = false; // a whole-file lock of another open file
        else
            ::flock(fd, LOCK_UN);
        if (exclusive) {
            switch (OpenersByLease(fd)) {
            case Openers::None:
                break;
            case Openers::Some:
                exclusive = false;
                break;
            case Openers::Unknown: // the slow way: every process's open files
                exclusive = !heldOpenByAnyone(st.st_dev, st.st_ino, fd);
                break;
            }
        }
    }
    ::close(fd);
    return exclusive;
}

struct NameParts
{
    QString folder, base, extension; // folder keeps its trailing separator
};

NameParts split(const QString &fileName)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u'/'));
    NameParts parts;
    parts.folder = fileName.left(slash + 1);
    const QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    parts.base = dot < 0 ? name : name.left(dot);
    parts.extension = dot < 0 ? QString() : name.mid(dot);
    return parts;
}

} // namespace

bool GnOutputFiles::ArchivoenUso(const QString &pStFileName)
{
    return exists(pStFileName) && !openExclusively(pStFileName, O_RDWR);
}

QString GnOutputFiles::GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist)
{
    const NameParts parts = split(pStFileName);
    auto candidate = [&](int n) {
        return parts.folder + parts.base + u'_' + QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')) +
               parts.extension;
    };
    for (int n = 1;; ++n) {
        const QString result = candidate(n);
        if (!exists(result) || (pBoUseExist && !ArchivoenUso(result)))
            return result;
    }
}

void GnOutputFiles::GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt,
                                            QString &pStArchivoError)
{
    std::mt19937 random(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> draw(0, 99);
    for (int attempt = 0; attempt < MaxRandomDraws; ++attempt) {
        pStArchivoError = pStFileName + QStringLiteral("%1").arg(draw(random), 3, 10, QChar(u'0')) +
                          u'.' + pStFileExt;
        if (!exists(pStArchivoError) || openExclusively(pStArchivoError, O_WRONLY))
            return;
    }
    throw rtl::EInOutError(
        QStringLiteral("No se encontró un nombre libre para el archivo de errores %1###.%2 "
                       "después de %3 intentos")
            .arg(pStFileName, pStFileExt)
            .arg(MaxRandomDraws));
}
