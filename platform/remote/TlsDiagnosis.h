#pragma once

#include <QString>

namespace remote {

// Why the certificate of the TLS server at host:port does not verify
// against the authority in caFile, in Spanish ("el certificado del servidor
// está vencido"); empty when it verifies or the server cannot be reached.
// The gRPC library reports every such failure alike, so a client that
// failed to connect asks this once to tell the user which it was.
QString DiagnoseServerCertificate(const QString &address, const QString &caFile);

} // namespace remote
