#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace grpc {
class Service;
}

namespace remote {

// The credentials were refused. Every way of being wrong (unknown user,
// wrong password, no right to the database) raises this one, so that a
// caller learns nothing about which part was wrong.
class ELoginRefused : public rtl::Exception
{
    using Exception::Exception;
};

// Whether a remote-function call whose answer a client lost took effect.
enum class Outcome
{
    Unknown,
    NotDone,
    Done
};

// What one session runs on: its own server object and, optionally, how to
// tell after a lost connection whether a remote function took effect.
// Both are created, called and destroyed on the session's own thread, so
// they may hold thread-bound resources such as database connections.
struct SessionObjects
{
    std::unique_ptr<appserver::IAppServer> Server;
    std::function<Outcome(const QString &name, const rtl::Variant &params)> Probe;
};

// Opens a session's objects for a user: raises ELoginRefused for
// credentials it refuses, any other exception when it cannot serve (the
// database is down).
using SessionFactory = std::function<SessionObjects(const QString &user, const QString &password)>;

// One line of the call log: never a password, never a token.
struct CallRecord
{
    QString Peer;
    QString User;
    QString Call; // "ExecRemoteFunction GenerarDatos"
    std::chrono::milliseconds Duration{0};
    QString Outcome; // "OK", "resultado 1", or the status code and its message
};

struct ServiceOptions
{
    QString ProgId; // the identity a client reads when it connects
    QString ClassId;
    int RowsPerChunk = 500;          // rows per message of a provider's stream
    int CallsInFlightPerSession = 4; // calls running or waiting, per session
    int MaxSessions = 256;
    std::chrono::seconds IdleTimeout{1800};
    // Failed logins from one address before each further attempt must wait;
    // the wait doubles with every failure, up to MaxLoginDelay.
    int FreeLoginFailures = 3;
    std::chrono::milliseconds FirstLoginDelay{1000};
    std::chrono::milliseconds MaxLoginDelay{60000};
    std::function<void(const CallRecord &)> Log;
};

// The gRPC service of appserver_remote.proto over any IAppServer. Every
// session runs on a thread of its own with the objects the factory made
// for its user: calls of one session run one after another, in order;
// sessions run side by side. A call is checked against its session's token
// before anything of it runs. Register Service() with a grpc::ServerBuilder.
class RemoteService
{
public:
    RemoteService(SessionFactory factory, ServiceOptions options);
    ~RemoteService();
    RemoteService(const RemoteService &) = delete;
    RemoteService &operator=(const RemoteService &) = delete;

    grpc::Service *Service();

    int SessionCount() const;
    // Ends every session (after the calls they are running).
    void CloseAllSessions();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace remote
