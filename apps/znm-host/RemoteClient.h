#pragma once

#include "platform/remote/ClientSettings.h"

namespace znmhost {

// Makes the module's application server the remote one of `settings`. The
// gRPC client library (libznmremote, with gRPC, protobuf and OpenSSL, some
// forty libraries) is opened here, only for a session that names a remote
// server: linked into the host, it would load on every start. Raises
// rtl::Exception when the library cannot be opened.
void UseRemoteServer(const remote::ClientSettings &settings);

} // namespace znmhost
