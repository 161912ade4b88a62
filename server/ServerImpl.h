/*
 * Declares the class that owns a database connection and answers the IAppServer calls on it. The
 * two provider overrides run their statements on m_connection and quote m_progId when a provider
 * is unknown. The other two overrides take the name of a function or method.
 */
#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/data/SqlConnection.h"

#include <QString>

namespace server {

// The built-in server; its parts live in NmPrgseServer.cpp (dispatch and
// the late-bound methods), Providers.cpp and GenerarDatos.cpp.
class NmPrgseServer final : public appserver::IAppServer
{
public:
    NmPrgseServer(QString progId, const data::ConnectionParams &params);

    // Replaces the records of `into`; fields it already has are kept and filled by name.
    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override;
    // Passes the rows to `sink` one at a time, so a long result is not gathered in memory.
    void ProviderStream(const QString &provider, const QString &commandText,
                        const data::TParams &params, appserver::IRowSink &sink) override;
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override;
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override;

private:
    int32_t GenerarDatos(const rtl::Variant &params, rtl::Variant &output, QString &errorText);
    int32_t EstadoSecuencia(const rtl::Variant &params, rtl::Variant &output, QString &errorText);
    rtl::Variant EjecutarSQL(const rtl::Variant &inputs, QString &message);
    rtl::Variant DiviPol(const rtl::Variant &inputs, rtl::Variant &output, QString &message);

    QString m_progId;
    data::SqlConnection m_connection;
    QString m_user; // written into ACT_USUA
};

} // namespace server
