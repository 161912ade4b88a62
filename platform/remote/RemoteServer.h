#pragma once

#include "platform/remote/RemoteService.h"

#include <QString>
#include <chrono>
#include <memory>

namespace grpc {
class Server;
}

namespace remote {

// A start-up failure with the reason for the administrator (a missing
// certificate, an unreadable key, an address that cannot be bound).
class EServerStartError : public rtl::Exception
{
    using Exception::Exception;
};

struct ServerSettings
{
    QString Listen; // host:port; port 0 picks a free one (see Port())
    // TLS: PEM certificate chain and key; ClientCAFile, when set, makes the
    // server ask every client for a certificate signed by that authority.
    QString CertFile;
    QString KeyFile;
    QString ClientCAFile;
    // Plain text instead of TLS, which is refused unless Listen is loopback.
    bool Plaintext = false;
    int MaxRequestBytes = 1024 * 1024;
};

// Whether a host:port names this machine only (localhost, 127.x.x.x, ::1).
bool IsLoopbackAddress(const QString &address);

// A running gRPC server for a RemoteService.
class RemoteServer
{
public:
    // Starts listening; raises EServerStartError with the reason.
    RemoteServer(const ServerSettings &settings, RemoteService &service);
    ~RemoteServer(); // shuts down at once
    RemoteServer(const RemoteServer &) = delete;
    RemoteServer &operator=(const RemoteServer &) = delete;

    int Port() const { return m_port; }
    // Takes no new calls, lets the running ones finish up to `grace`, then
    // cancels what is left and returns.
    void Shutdown(std::chrono::milliseconds grace);
    // Blocks until the server has shut down.
    void Wait();

private:
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};

} // namespace remote
