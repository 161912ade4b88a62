/*
 * Opens the module's shared library, looks up its exported functions and wraps them in calls that
 * take and return QString. All symbols are resolved in the constructor, so an object that exists
 * has every function pointer it uses. Each wrapper follows the string ownership of its export: OLE
 * strings are allocated and freed around the call, UTF-16 texts are passed or read as plain
 * pointers. Loading the session and unloading it are separate from opening and closing the
 * library.
 */
#include "apps/znm-host/ModuleLibrary.h"

#include "platform/rtl/Exception.h"

#include <QFile>
#include <array>
#include <dlfcn.h>

namespace znmhost {

namespace {

// OLE wide strings of the host, freed when the call is over: the module
// copies what it needs on entry.
class OleArgs
{
public:
    explicit OleArgs(const LoadArguments &a)
    {
        // The order here is the order of the load's arguments after Reserved; Load passes them by
        // index, so the two must change together.
        const std::array<const QString *, 8> texts{
            &a.Protocol,          &a.Alias,         &a.Server, &a.User, &a.Password, &a.Company,
            &a.StartupParameters, &a.VersionAndDate};
        for (size_t i = 0; i < texts.size(); ++i)
            m_strings[i] = rtl::BStrFromQString(*texts[i]);
    }
    ~OleArgs()
    {
        for (rtl::BSTR s : m_strings)
            rtl::SysFreeString(s);
    }
    // A copy would free the same strings twice.
    OleArgs(const OleArgs &) = delete;
    OleArgs &operator=(const OleArgs &) = delete;
    rtl::BSTR operator[](size_t i) const { return m_strings[i]; }

private:
    std::array<rtl::BSTR, 8> m_strings{};
};

const char16_t *Utf16(const QString &s)
{
    // The pointer leads into the string's own null-terminated buffer and holds only while that
    // string lives unchanged.
    return reinterpret_cast<const char16_t *>(s.utf16());
}

// A reference-counted string held for one call.
class UStr
{
public:
    explicit UStr(const QString &s) : m_s(rtl::UStrFromQString(s)) {}
    // Gives back the reference taken by the constructor, so the string must not be used through
    // get() after this object ends.
    ~UStr() { rtl::UStrRelease(m_s); }
    UStr(const UStr &) = delete;
    UStr &operator=(const UStr &) = delete;
    rtl::UnicodeString get() const { return m_s; }

private:
    rtl::UnicodeString m_s;
};

} // namespace

ModuleLibrary::ModuleLibrary(const QString &path) : m_path(path)
{
    // Checked first so that a wrong path gets a plain message instead of the loader's text.
    if (!QFile::exists(path))
        throw rtl::Exception(QStringLiteral("No se encontró el módulo %1").arg(path));
    // RTLD_LOCAL: the module's own symbols stay its own; the platform
    // libraries it shares with the host are already loaded once.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw rtl::Exception(QStringLiteral("No se pudo cargar el módulo %1: %2")
                                 .arg(path, QString::fromLocal8Bit(dlerror())));
    // One missing export makes the whole construction fail. The destructor does not run for a
    // half-built object, so the library is closed by hand before the exception goes on.
    try {
        m_resizeW = reinterpret_cast<TCambiarTamanoW>(Resolve("CambiarTamanoW"));
        m_resize = reinterpret_cast<TCambiarTamano>(Resolve("CambiarTamano"));
        m_resizeHeight = reinterpret_cast<TCambiarAltura>(Resolve("CambiarAltura"));
        m_publicTokenW = reinterpret_cast<TGetServerTextW>(Resolve("getServerPublicTW"));
        m_nameNetW = reinterpret_cast<TGetServerTextW>(Resolve("getServerNameNetW"));
        m_guidNetW = reinterpret_cast<TGetServerTextW>(Resolve("getServerGuidNetW"));
        m_loadW = reinterpret_cast<TZOpLoadDllW>(Resolve("ZOpLoadDllW"));
        m_publicToken = reinterpret_cast<TGetServerText>(Resolve("getServerPublicT"));
        m_nameNet = reinterpret_cast<TGetServerText>(Resolve("getServerNameNet"));
        m_guidNet = reinterpret_cast<TGetServerText>(Resolve("getServerGuidNet"));
        m_unload = reinterpret_cast<TZOpUnLoadDll>(Resolve("ZOpUnLoadDll"));
        m_load = reinterpret_cast<TZOpLoadDll>(Resolve("ZOpLoadDll"));
    } catch (...) {
        dlclose(m_handle);
        throw;
    }
}

ModuleLibrary::~ModuleLibrary()
{
    // This does not call the module's unload; that must have happened before, while its code is
    // still mapped.
    dlclose(m_handle);
}

void *ModuleLibrary::Resolve(const char *name)
{
    // Clears any earlier loader error. A null address is taken as a missing export, and the
    // message is made from the name.
    dlerror();
    void *symbol = dlsym(m_handle, name);
    if (!symbol)
        throw rtl::Exception(
            QStringLiteral("El módulo %1 no exporta %2").arg(m_path, QLatin1String(name)));
    return symbol;
}

uint32_t ModuleLibrary::Load(const LoadArguments &a)
{
    // The strings live until the return, which covers the whole call.
    const OleArgs s(a);
    return m_load(a.Reserved, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

uint32_t ModuleLibrary::LoadW(const LoadArguments &a)
{
    // No copies are made: the pointers lead into the caller's arguments, which outlive the call.
    return m_loadW(a.Reserved, Utf16(a.Protocol), Utf16(a.Alias), Utf16(a.Server), Utf16(a.User),
                   Utf16(a.Password), Utf16(a.Company), Utf16(a.StartupParameters),
                   Utf16(a.VersionAndDate));
}

void ModuleLibrary::Unload()
{
    // Also called after a load that returned 0, to release what the module had created by then.
    m_unload();
}

void ModuleLibrary::Resize(int32_t width, int32_t height)
{
    m_resize(width, height);
}

void ModuleLibrary::ResizeHeight(int32_t height)
{
    m_resizeHeight(height);
}

void ModuleLibrary::ResizeW(const QString &width, const QString &height)
{
    // The sizes go over as text, unconverted; both holders release their strings on return.
    const UStr w(width), h(height);
    m_resizeW(w.get(), h.get());
}

QString ModuleLibrary::OleText(TGetServerText fn)
{
    // The export allocates the string and the host owns it afterwards, so it is copied into a
    // QString and then freed.
    rtl::BSTR text = nullptr;
    fn(&text);
    const QString result = rtl::QStringFromBStr(text);
    rtl::SysFreeString(text);
    return result;
}

QString ModuleLibrary::WideText(TGetServerTextW fn)
{
    const char16_t *text = nullptr;
    fn(&text);
    // This pointer is not freed here, unlike the OLE one; the text is copied at once, and null
    // gives a null QString.
    return text ? QString::fromUtf16(text) : QString();
}

QString ModuleLibrary::ServerGuidNet()
{
    return OleText(m_guidNet);
}

QString ModuleLibrary::ServerNameNet()
{
    return OleText(m_nameNet);
}

QString ModuleLibrary::ServerPublicToken()
{
    return OleText(m_publicToken);
}

QString ModuleLibrary::ServerGuidNetW()
{
    return WideText(m_guidNetW);
}

QString ModuleLibrary::ServerNameNetW()
{
    return WideText(m_nameNetW);
}

QString ModuleLibrary::ServerPublicTokenW()
{
    return WideText(m_publicTokenW);
}

} // namespace znmhost
