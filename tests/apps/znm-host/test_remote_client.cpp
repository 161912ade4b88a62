// The host opens the gRPC client only for a session with a remote server:
// this program links what znm-host links, so the client is not in it until
// UseRemoteServer opens it, and the module's server is then the remote one.
#include "apps/znm-host/RemoteClient.h"

#include "platform/appserver/AppServer.h"
#include "platform/rtl/Exception.h"
#include "server/Identity.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(RemoteClient, OpenedOnlyWhenAskedThenServesTheModulesProgram)
{
    EXPECT_EQ(dlopen(ZNM_REMOTE_LIBRARY, RTLD_LAZY | RTLD_NOLOAD), nullptr)
        << "the host's libraries bring the gRPC client in at start";

    remote::ClientSettings settings;
    settings.Addresses = {QStringLiteral("127.0.0.1:9")};
    znmhost::UseRemoteServer(settings);
    void *loaded = dlopen(ZNM_REMOTE_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        dlclose(loaded);

    // The remote client's own refusal, before any connection: the factory
    // registered under the module's program is the remote one.
    for (const QString &id : {server::kNmPrgseProgId, server::kNmPrgseClassId}) {
        try {
            appserver::CreateServer(id, data::ConnectionParams{});
            ADD_FAILURE() << "a server without CAFile was made for " << id.toStdString();
        } catch (const rtl::Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Falta CAFile"))) << e.what();
        }
    }
    appserver::UnregisterServer(server::kNmPrgseProgId);
}

} // namespace
