#include "apps/znm-host/RemoteClient.h"

#include "platform/remote/RemoteAppServer.h"

#include "platform/rtl/Exception.h"
#include "server/Identity.h"

#include <QByteArray>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <unistd.h>

namespace znmhost {

namespace {

// The client library where the dynamic linker finds the program's linked
// libraries: the folders of the program's search path (LD_LIBRARY_PATH,
// its run path, the system's), then the linker's cache. dlopen(soname)
// alone searches the run path of its caller, which under a sanitizer is
// the sanitizer's own library.
void *OpenClientLibrary()
{
    const QByteArray soname(ZNM_REMOTE_LIBRARY);
    QByteArray found;
    if (void *program = dlopen(nullptr, RTLD_LAZY)) {
        Dl_serinfo size{};
        if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
            const std::unique_ptr<Dl_serinfo, void (*)(void *)> paths(
                static_cast<Dl_serinfo *>(std::malloc(size.dls_size)), std::free);
            if (paths) {
                *paths = size; // the sizes dlinfo expects to find
                if (dlinfo(program, RTLD_DI_SERINFO, paths.get()) == 0)
                    for (unsigned i = 0; i < paths->dls_cnt && found.isEmpty(); ++i) {
                        const QByteArray path =
                            QByteArray(paths->dls_serpath[i].dls_name) + '/' + soname;
                        if (access(path.constData(), F_OK) == 0)
                            found = path;
                    }
            }
        }
        dlclose(program);
    }
    return dlopen(found.isEmpty() ? soname.constData() : found.constData(), RTLD_NOW | RTLD_LOCAL);
}

[[noreturn]] void Refuse()
{
    throw rtl::Exception(
        QStringLiteral("No se pudo cargar el cliente del servidor de aplicaciones: %1")
            .arg(QString::fromLocal8Bit(dlerror())));
}

} // namespace

void UseRemoteServer(const remote::ClientSettings &settings)
{
    // It stays loaded: its factory is registered for the process's life.
    void *library = OpenClientLibrary();
    if (!library)
        Refuse();
    const auto registerServer = reinterpret_cast<decltype(&ZnmRegisterRemoteServer)>(
        dlsym(library, "ZnmRegisterRemoteServer"));
    if (!registerServer)
        Refuse();
    registerServer(server::kNmPrgseProgId, server::kNmPrgseClassId, settings);
}

} // namespace znmhost
