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
    static bool ArchivoenUso(const QString &pStFileName);
};
