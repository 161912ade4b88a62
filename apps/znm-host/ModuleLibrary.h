#pragma once

#include "platform/rtl/OleStrings.h"

#include <QString>
#include <cstdint>

namespace znmhost {

// The nine session arguments of the module's load entry points, in order.
struct LoadArguments
{
    int32_t Reserved = 0; // the module does not read it
    QString Protocol;     // the database driver id: "SQLite" or "PG"
    QString Alias;        // the database: SQLite file or PostgreSQL database name
    QString Server;       // PostgreSQL host or socket directory, optional ":port"
    QString User;         // database user
    QString Password;     // never logged or shown
    QString Company;
    QString StartupParameters;
    QString VersionAndDate; // "<version>;<date>"
};

// The process module ZNmPrgse.so, opened with dlopen, and its twelve entry
// points resolved by name. Every entry point is reached through the
// function of the same role below; exceptions raised by the module pass
// through unchanged (the entry points catch nothing).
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
    // allocates and frees around the call. Returns the form's window handle.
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
    using LoadFn = uint32_t (*)(int32_t, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR,
                                rtl::BSTR, rtl::BSTR, rtl::BSTR);
    using LoadWFn = uint32_t (*)(int32_t, const char16_t *, const char16_t *, const char16_t *,
                                 const char16_t *, const char16_t *, const char16_t *,
                                 const char16_t *, const char16_t *);
    using VoidFn = void (*)();
    using ResizeFn = void (*)(int32_t, int32_t);
    using HeightFn = void (*)(int32_t);
    using ResizeWFn = void (*)(rtl::UnicodeString, rtl::UnicodeString);
    using OleTextFn = void (*)(rtl::BSTR *);
    using WideTextFn = void (*)(const char16_t **);

    void *Resolve(const char *name);
    static QString OleText(OleTextFn fn);
    static QString WideText(WideTextFn fn);

    QString m_path;
    void *m_handle = nullptr;
    LoadFn m_load = nullptr;
    LoadWFn m_loadW = nullptr;
    VoidFn m_unload = nullptr;
    ResizeFn m_resize = nullptr;
    HeightFn m_resizeHeight = nullptr;
    ResizeWFn m_resizeW = nullptr;
    OleTextFn m_guidNet = nullptr;
    OleTextFn m_nameNet = nullptr;
    OleTextFn m_publicToken = nullptr;
    WideTextFn m_guidNetW = nullptr;
    WideTextFn m_nameNetW = nullptr;
    WideTextFn m_publicTokenW = nullptr;
};

} // namespace znmhost
