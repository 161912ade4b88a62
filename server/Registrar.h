#pragma once

namespace server {

// Registers the budget sequence process's server under its program id and
// class id (Identity.h), replacing whatever was registered under them. A
// program that serves it in-process either calls this or links the target
// znmserver_registrar, which calls it as the program starts.
void RegisterNmPrgseServer();

} // namespace server
