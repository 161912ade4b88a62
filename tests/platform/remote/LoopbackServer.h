/*
 * Runs a RemoteService behind a real TLS server on loopback and hands out client settings that
 * reach it. The constructor builds the service first and passes it to the server; the server then
 * knows its port, which Address reads and Client puts into the settings together with the trusted
 * authority and the timeouts.
 */
#pragma once

#include "platform/remote/RemoteAppServer.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/RemoteService.h"

#include <QString>
#include <memory>

// A gRPC server on loopback with the certificates of the fixture "tls"
// (tests/fixtures/tls), serving a RemoteService.
namespace znmtest {

inline QString TlsFile(const char *name)
{
    return QStringLiteral(ZNM_BINARY_DIR "/tls/") + QLatin1String(name);
}

struct Loopback
{
    // Declared before Server because members are built in this order and destroyed in reverse: the
    // server, which was given *Service, goes first.
    std::unique_ptr<remote::RemoteService> Service;
    std::unique_ptr<remote::RemoteServer> Server;

    static remote::ServerSettings TlsSettings(const char *cert = "server")
    {
        remote::ServerSettings s;
        // Port 0 lets the system pick a free port, so one test can run several servers at once.
        s.Listen = QStringLiteral("127.0.0.1:0");
        s.CertFile = TlsFile(cert) + QStringLiteral(".crt");
        s.KeyFile = TlsFile(cert) + QStringLiteral(".key");
        return s;
    }

    Loopback(remote::SessionFactory factory, remote::ServiceOptions options)
        : Loopback(std::move(factory), std::move(options), TlsSettings())
    {
    }

    Loopback(remote::SessionFactory factory, remote::ServiceOptions options,
             const remote::ServerSettings &settings)
        : Service(std::make_unique<remote::RemoteService>(std::move(factory), std::move(options))),
          Server(std::make_unique<remote::RemoteServer>(settings, *Service))
    {
    }

    QString Address() const { return QStringLiteral("localhost:%1").arg(Server->Port()); }

    remote::ClientSettings Client() const
    {
        remote::ClientSettings c;
        c.Addresses << Address();
        c.CAFile = TlsFile("ca.crt");
        c.ConnectTimeout = std::chrono::seconds(3);
        c.CallTimeout = std::chrono::seconds(30);
        return c;
    }
};

} // namespace znmtest
