#include "apps/znm-host/RemoteClient.h"

#include "platform/rtl/Exception.h"
#include "server/Identity.h"

#include <dlfcn.h>

namespace znmhost {

void UseRemoteServer(const remote::ClientSettings &settings)
{
    // Found as a linked library would be: through the host's run path.
    // It stays loaded: its factory is registered for the process's life.
    void *library = dlopen(ZNM_REMOTE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw rtl::Exception(
            QStringLiteral("No se pudo cargar el cliente del servidor de aplicaciones: %1")
                .arg(QString::fromLocal8Bit(dlerror())));
    const auto registerServer = reinterpret_cast<decltype(&ZnmRegisterRemoteServer)>(
        dlsym(library, "ZnmRegisterRemoteServer"));
    if (!registerServer)
        throw rtl::Exception(
            QStringLiteral("No se pudo cargar el cliente del servidor de aplicaciones: %1")
                .arg(QString::fromLocal8Bit(dlerror())));
    registerServer(server::kNmPrgseProgId, server::kNmPrgseClassId, settings);
}

} // namespace znmhost
