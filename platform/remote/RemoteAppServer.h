#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/remote/ClientSettings.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace remote {

// The application server over gRPC, behind the same interface as the
// in-process one. Opening it connects and logs in (the server logs into
// its database as this user); a call carries the session's token.
//
// Calls of one object run one at a time (from any thread). A call whose
// connection is lost fails with ERemoteError and the next call connects
// again, to the next address when the last one is down. A call is never
// sent twice on its own: after a remote function's answer is lost, the
// object asks the server whether the call took effect; done, it answers
// 0; not done, it answers 1 with a text that names the call; when nobody
// can tell, it raises ERemoteError. Only a call the server refused before
// running it (its session had ended) is sent again, once, on a new session.
class RemoteAppServer final : public appserver::IAppServer
{
public:
    RemoteAppServer(ClientSettings settings, QString user, QString password);
    ~RemoteAppServer() override; // closes the session

    QString ProgId() const;
    QString ClassId() const;
    // The address of the server of the current session; empty between sessions.
    QString CurrentAddress() const;

    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override;
    void ProviderStream(const QString &provider, const QString &commandText,
                        const data::TParams &params, appserver::IRowSink &sink) override;
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override;
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Makes the servers registered under `progId` and `classId` remote: each
// connection's server object is then a RemoteAppServer that logs in with
// the connection's user and password. A server that answers with another
// program id is refused, so a client never talks to the wrong service.
void RegisterRemoteServer(const QString &progId, const QString &classId,
                          const ClientSettings &settings);

} // namespace remote

// RegisterRemoteServer under a plain name, for a program that opens this
// library with dlopen only when it needs a remote server (see znm-host).
extern "C" void ZnmRegisterRemoteServer(const QString &progId, const QString &classId,
                                        const remote::ClientSettings &settings);
