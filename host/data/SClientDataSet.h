#pragma once

#include "host/data/SDCOMConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

#include <QPointer>
#include <QString>

namespace host {

// A client dataset fed by a provider of the application server. Open
// sends ProviderName, CommandText and Params to the server of RemoteServer
// (appserver::IAppServer::ProviderGetData) and keeps the rows it returns;
// from then on the rows live here: Locate, Filter, navigation and edits
// work on them locally. Without declared fields the fields are the
// server's; declared fields take the server's column of their name, and
// one the server does not return makes Open fail.
//
// Params are the caller's: declared by the owner (CreateParam) and sent as
// they are. Changes made here stay here: the server takes no changes back.
class SClientDataSet : public data::TDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE SetProviderName)
    Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(int Company READ Company WRITE SetCompany)
    Q_PROPERTY(bool SAuditFields READ SAuditFields WRITE SetSAuditFields)

public:
    explicit SClientDataSet(QObject *owner = nullptr);
    ~SClientDataSet() override;

    SDCOMConnection *RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(SDCOMConnection *server) { m_remoteServer = server; }
    const QString &ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name) { m_providerName = name; }

    // The text sent to the provider; SQL is the same property.
    const QString &CommandText() const { return m_commandText; }
    void SetCommandText(const QString &text) { m_commandText = text; }
    const QString &SQL() const { return m_commandText; }
    void SetSQL(const QString &text) { m_commandText = text; }

    data::TParams &Params() { return m_params; }
    const data::TParams &Params() const { return m_params; }
    // EDatabaseError "Parámetro 'X' no encontrado" when there is none.
    data::TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }

    // A company code and an audit switch the dataset carries for its owner;
    // the application server stamps audit columns itself, so the dataset
    // does not use either.
    int Company() const { return m_company; }
    void SetCompany(int company) { m_company = company; }
    bool SAuditFields() const { return m_sAuditFields; }
    void SetSAuditFields(bool on) { m_sAuditFields = on; }

protected:
    void InternalOpen() override;

private:
    QString Label() const;

    QPointer<SDCOMConnection> m_remoteServer;
    QString m_providerName;
    QString m_commandText;
    data::TParams m_params;
    int m_company = 0;
    bool m_sAuditFields = false;
};

} // namespace host
