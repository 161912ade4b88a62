// Linked into a program (target znmserver_registrar), this registers the
// server as the program starts, before main: the registry itself lives in
// a shared library and is built on first use, so the order of start-up is
// safe.

#include "server/Registrar.h"

namespace {

const bool registered = [] {
    server::RegisterNmPrgseServer();
    return true;
}();

} // namespace
