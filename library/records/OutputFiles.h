#pragma once

#include <QString>

// Free names for output files. Paths may be Windows paths; they are mapped
// with rtl::MapWindowsPath for every look at the disk, while the names
// handed back keep the caller's form.
class GnOutputFiles
{
public:
    // The first free name of the sequence <folder><base>_001<.ext>,
    // _002, ... beside pStFileName (the name itself is never returned). With
    // pBoUseExist an existing candidate that is not in use is taken too.
    static QString GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist);

    // Sets pStArchivoError to pStFileName + a random three-digit suffix 000
    // to 099 + "." + pStFileExt that does not exist or can be written
    // exclusively. Gives up with rtl::EInOutError after MaxRandomDraws draws
    // that all hit files in use.
    static void GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt,
                                        QString &pStArchivoError);
    static constexpr int MaxRandomDraws = 1000;

    // True when the file exists and cannot be had exclusively: it cannot be
    // opened for reading and writing (read-only, no permission), some
    // process holds it open, or a process holds a lock on it.
    //
    // Whether it is held open is asked of the kernel with a write lease
    // (F_SETLEASE), granted only while no other open file refers to it, and
    // given back at once: microseconds. Where no lease can be had (a file
    // of another owner without CAP_LEASE, a file system without leases)
    // every process's open files under /proc are searched instead, which
    // takes milliseconds and sees only the processes we may look into.
    // While the lease is held (two system calls), another process opening
    // the file waits for its release, or fails with EWOULDBLOCK when it
    // opens without blocking. A broken lease signals this process with
    // SIGURG (or SIGWINCH), and only when that signal is left at its
    // default (ignored) or ignored; otherwise /proc is searched.
    static bool ArchivoenUso(const QString &pStFileName);
};
