/*
 * Ties the program id and class id to a factory that makes a server on the connection parameters
 * each call receives.
 */
#include "server/Registrar.h"

#include "platform/appserver/AppServer.h"
#include "server/Identity.h"
#include "server/NmPrgseServer.h"

namespace server {

void RegisterNmPrgseServer()
{
    appserver::RegisterServer(kNmPrgseProgId, kNmPrgseClassId,
                              [](const data::ConnectionParams &params) {
                                  return CreateNmPrgseServer(kNmPrgseProgId, params);
                              });
}

} // namespace server
