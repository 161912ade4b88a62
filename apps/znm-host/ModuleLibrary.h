#pragma once

#include "module/ModuleExports.h"

#include <QString>
#include <cstdint>

namespace znmhost {

// The nine session arguments of the module's load entry points, in order.
struct LoadArguments
{
    uint32_t Reserved = 0; // the module does not read it
    QString Protocol;      // the database driver id: "SQLite" or "PG"
    QString Alias;         // the database: SQLite file or PostgreSQL database name
    QString Server;        // PostgreSQL host or socket directory, optional ":port"
    QString User;          // database user
    QString Password;      // never logged or shown
    QString Company;
    QString StartupParameters;
    QString VersionAndDate; // "<version>;<date>"
};

// The process module ZNmPrgse.so, opened with dlopen, and its twelve entry
// points resolved by name (types from module/ModuleExports.h). Every
// entry point is reached through the function of the same role below. The
// module lets no exception out: its errors go to the application's
// exception handling (a message box), and a failed load answers handle 0.
class ModuleLibrary
{
public:
    // Opens the library and resolves the twelve exports; raises
    // rtl::Exception with the loader's reason when either fails.
    explicit ModuleLibrary(const QString &path);
    // Closes the library; the caller has unloaded the module before.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    const QString &Path() const { return m_path; }

    // ZOpLoadDll: the texts travel as OLE wide strings, which the host
    // allocates and frees around the call. Returns the form's window handle,
    // 0 when the load failed (its error has been shown).
    uint32_t Load(const LoadArguments &arguments);
    // ZOpLoadDllW: the texts travel as zero-terminated UTF-16 pointers.
    uint32_t LoadW(const LoadArguments &arguments);
    // ZOpUnLoadDll.
    void Unload();

    // CambiarTamano, CambiarAltura, and CambiarTamanoW with the texts as
    // reference-counted strings, released after the call.
    void Resize(int32_t width, int32_t height);
    void ResizeHeight(int32_t height);
    void ResizeW(const QString &width, const QString &height);

    // The server identity: getServerGuidNet, getServerNameNet,
    // getServerPublicT (OLE strings the host frees) and their W forms
    // (the module's own constant texts).
    QString ServerGuidNet();
    QString ServerNameNet();
    QString ServerPublicToken();
    QString ServerGuidNetW();
    QString ServerNameNetW();
    QString ServerPublicTokenW();

private:
    void *Resolve(const char *name);
    static QString OleText(TGetServerText fn);
    static QString WideText(TGetServerTextW fn);

    QString m_path;
    void *m_handle = nullptr;
    TZOpLoadDll m_load = nullptr;
    TZOpLoadDllW m_loadW = nullptr;
    TZOpUnLoadDll m_unload = nullptr;
    TCambiarTamano m_resize = nullptr;
    TCambiarAltura m_resizeHeight = nullptr;
    TCambiarTamanoW m_resizeW = nullptr;
    TGetServerText m_guidNet = nullptr;
    TGetServerText m_nameNet = nullptr;
    TGetServerText m_publicToken = nullptr;
    TGetServerTextW m_guidNetW = nullptr;
    TGetServerTextW m_nameNetW = nullptr;
    TGetServerTextW m_publicTokenW = nullptr;
};

} // namespace znmhost
