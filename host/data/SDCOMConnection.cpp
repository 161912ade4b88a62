#include "host/data/SDCOMConnection.h"

#include "platform/rtl/Exception.h"

namespace host {

SDCOMConnection::SDCOMConnection(QObject *owner) : QObject(owner) {}

SDCOMConnection::~SDCOMConnection() = default;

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
    const QString id = m_serverName.trimmed().isEmpty() ? m_serverGuid.trimmed() : m_serverName;
    if (id.isEmpty())
        throw rtl::Exception(
            QStringLiteral("%1: no se ha indicado el servidor de aplicaciones (ServerName o "
                           "ServerGUID)")
                .arg(objectName().isEmpty() ? QStringLiteral("SDCOMConnection") : objectName()));
    m_server = appserver::CreateServer(id, m_params);
}

void SDCOMConnection::Close()
{
    m_server.reset();
}

appserver::IAppServer &SDCOMConnection::AppServer()
{
    Open();
    return *m_server;
}

int32_t SDCOMConnection::ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                                            rtl::Variant &output, QString &errorText)
{
    return AppServer().ExecRemoteFunction(name, params, output, errorText);
}

} // namespace host
