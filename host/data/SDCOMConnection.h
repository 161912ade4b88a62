#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/data/ConnectionParams.h"
#include "platform/rtl/Variant.h"

#include <QObject>
#include <QString>
#include <memory>

namespace host {

class ServerThread;

// The connection to the application server. ServerName (the program id) or,
// when it is blank, ServerGUID (the class id) selects a server registered
// with appserver::RegisterServer; the server object is created on first use
// with the session's connection parameters and lives until Close, a change
// of server or parameters, or the component's end.
//
// The server object lives on a thread of its own (ServerThread): every call
// runs there, one at a time, while the caller waits. A remote function may
// take long (a whole budget table), so while one runs the GUI thread keeps
// handling its events: the screen repaints and buttons answer, and their
// handlers run inside the call, as inside a message pump. Provider requests
// and late-bound methods are short and fill the caller's objects, so the
// caller simply blocks for them.
class SDCOMConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ServerGUID READ ServerGUID WRITE SetServerGUID)
    Q_PROPERTY(QString ServerName READ ServerName WRITE SetServerName)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)

public:
    explicit SDCOMConnection(QObject *owner = nullptr);
    ~SDCOMConnection() override;

    QString ServerGUID() const { return m_serverGuid; }
    void SetServerGUID(const QString &guid);
    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString &progId);

    // The database the server works on; the host sets it from the session.
    const data::ConnectionParams &ConnectionParams() const { return m_params; }
    void SetConnectionParams(const data::ConnectionParams &params);

    bool Connected() const { return m_server != nullptr; }
    void SetConnected(bool connected);
    // Creates the server object. Neither id set, or nothing registered under
    // it, raises rtl::Exception and leaves the connection closed.
    void Open();
    void Close();

    // The application server for provider requests and late-bound calls
    // (Invoke): each call runs on the server's thread. Connects on demand.
    appserver::IAppServer &AppServer();

    // A remote function by name: 0 on success, else the server's reason in
    // errorText. Connects on demand; the GUI thread handles its events
    // until the call returns.
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText);

private:
    class ThreadedServer;

    QString m_serverGuid;
    QString m_serverName;
    data::ConnectionParams m_params;
    std::unique_ptr<ServerThread> m_thread;
    std::unique_ptr<appserver::IAppServer> m_server; // used on m_thread only
    std::unique_ptr<ThreadedServer> m_proxy;
};

} // namespace host
