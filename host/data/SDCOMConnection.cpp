/*
 * Creates an application server on a thread of its own and forwards calls to it. AppServer() hands
 * out a proxy whose methods first make sure the server is open, then run the real call on that
 * thread and wait for it. Open and Close set and clear the server and its thread together. A
 * change of identity or parameters closes first, so the next call starts a server with the new
 * values.
 */
#include "host/data/SDCOMConnection.h"

#include "host/data/ServerThread.h"
#include "platform/rtl/Exception.h"

namespace host {

// What callers of AppServer() hold: every call goes to the server's thread.
class SDCOMConnection::ThreadedServer final : public appserver::IAppServer
{
public:
    explicit ThreadedServer(SDCOMConnection &connection) : m_connection(connection) {}

    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override
    {
        // Opened() has to come before Thread(): until the connection opens, m_thread is null.
        appserver::IAppServer &server = Opened();
        Thread().Run([&] { server.ProviderGetData(provider, commandText, params, into); },
                     ServerThread::Wait::Blocking);
    }
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        appserver::IAppServer &server = Opened();
        int32_t result = 0;
        Thread().Run([&] { result = server.ExecRemoteFunction(name, params, output, errorText); },
                     ServerThread::Wait::HandlingEvents);
        return result;
    }
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        appserver::IAppServer &server = Opened();
        rtl::Variant result;
        Thread().Run([&] { result = server.Invoke(method, inputs, output, message); },
                     ServerThread::Wait::Blocking);
        return result;
    }

private:
    // The server, opened on first use, and the thread it lives on. Plain
    // references rather than a structured binding: clang 14, which builds
    // the fuzz targets, cannot capture a binding in a lambda.
    appserver::IAppServer &Opened()
    {
        // Returns at once when connected; after a Close it creates a new server.
        m_connection.Open();
        return *m_connection.m_server;
    }
    ServerThread &Thread() { return *m_connection.m_thread; }

    SDCOMConnection &m_connection;
};

SDCOMConnection::SDCOMConnection(QObject *owner)
    : QObject(owner), m_proxy(std::make_unique<ThreadedServer>(*this))
{
}

SDCOMConnection::~SDCOMConnection()
{
    // Without this the members' own destructors would end the server on the calling thread instead
    // of its own.
    Close();
}

void SDCOMConnection::SetServerGUID(const QString &guid)
{
    if (guid == m_serverGuid)
        return;
    Close();
    m_serverGuid = guid;
}

void SDCOMConnection::SetServerName(const QString &progId)
{
    if (progId == m_serverName)
        return;
    Close();
    m_serverName = progId;
}

void SDCOMConnection::SetConnectionParams(const data::ConnectionParams &params)
{
    if (params == m_params)
        return;
    Close();
    m_params = params;
}

void SDCOMConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void SDCOMConnection::Open()
{
    if (m_server)
        return;
    // A blank name falls back to the trimmed class id; a name that is not blank is passed on with
    // its spaces.
    const QString id = m_serverName.trimmed().isEmpty() ? m_serverGuid.trimmed() : m_serverName;
    if (id.isEmpty())
        throw rtl::Exception(
            QStringLiteral("%1: no se ha indicado el servidor de aplicaciones (ServerName o "
                           "ServerGUID)")
                .arg(objectName().isEmpty() ? QStringLiteral("SDCOMConnection") : objectName()));
    // Thread and server stay in locals until creation succeeds, so an exception leaves both
    // members null and a later Open can try again.
    auto thread = std::make_unique<ServerThread>();
    std::unique_ptr<appserver::IAppServer> server;
    thread->Run([&] { server = appserver::CreateServer(id, m_params); },
                ServerThread::Wait::Blocking);
    m_thread = std::move(thread);
    m_server = std::move(server);
}

void SDCOMConnection::Close()
{
    if (!m_thread)
        return;
    // The server goes on its own thread, its database connection with it.
    std::unique_ptr<ServerThread> thread = std::move(m_thread);
    // Both members are emptied first, so Connected() is already false while the server is being
    // destroyed.
    std::unique_ptr<appserver::IAppServer> server = std::move(m_server);
    thread->Run([&] { server.reset(); }, ServerThread::Wait::Blocking);
}

appserver::IAppServer &SDCOMConnection::AppServer()
{
    Open();
    // The proxy lives as long as the component, so a reference kept across Close stays valid and
    // reconnects on its next call.
    return *m_proxy;
}

int32_t SDCOMConnection::ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                                            rtl::Variant &output, QString &errorText)
{
    return AppServer().ExecRemoteFunction(name, params, output, errorText);
}

} // namespace host
