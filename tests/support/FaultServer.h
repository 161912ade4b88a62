#pragma once

#include "platform/appserver/AppServer.h"

#include <QString>
#include <memory>

namespace znmtest {

// A server that puts the fault plan installed for `progId` (FaultPlan.h)
// in front of `inner`: each call of a function, method or provider first
// asks the plan whether this call fails and, if it does not, goes to the
// inner server unchanged. Without a plan it only forwards.
std::unique_ptr<appserver::IAppServer> WithFaults(QString progId,
                                                  std::unique_ptr<appserver::IAppServer> inner);

// Registers, under the budget sequence server's ids, that server wrapped
// in the faults of its program id, in place of the plain one. A test
// program either calls this or links the object library
// znmfaultserver_registrar, which calls it as the program starts.
void RegisterFaultServer();

} // namespace znmtest
