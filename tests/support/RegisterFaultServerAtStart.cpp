// Linked into a test program (target znmfaultserver_registrar), this
// registers the budget sequence server with fault plans as the program
// starts, instead of server/RegisterAtStart.cpp: a program links one of
// the two, never both, since the order of their start-up is not defined.

#include "tests/support/FaultServer.h"

namespace {

const bool registered = [] {
    znmtest::RegisterFaultServer();
    return true;
}();

} // namespace
