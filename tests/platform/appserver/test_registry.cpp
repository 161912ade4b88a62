// The platform's registry knows no server until a program registers one:
// the suite's server is not built into it.

#include "platform/appserver/AppServer.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(AppServerRegistry, StartsEmpty)
{
    for (const char *id : {"ZNmPrgse.ZNmPrgseDmr", "{8D3F4A2B-6C71-4E59-A0B4-2F9C1D7E5B36}"}) {
        SCOPED_TRACE(id);
        try {
            appserver::CreateServer(QString::fromLatin1(id), data::ConnectionParams());
            ADD_FAILURE() << "a server was created";
        } catch (const rtl::Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("No hay un servidor de aplicaciones registrado como \"%1\"")
                          .arg(QString::fromLatin1(id)));
        }
    }
}

} // namespace
