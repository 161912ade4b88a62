/*
 * Turns the session globals into connection parameters, splitting an optional port off the server
 * text.
 */
#include "host/forms/SessionConnection.h"

#include "host/session/SessionGlobals.h"

#include <QStringView>

namespace {

// Needed besides toInt, which would also accept a sign or surrounding blanks.
bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

data::ConnectionParams SessionConnectionParams()
{
    const TParametrosSesion &sesion = Sesion();
    data::ConnectionParams params;
    params.DriverID = sesion.gStProtocolo;
    params.Database = sesion.gStAliasCnx;
    params.Server = sesion.gStParSrv;
    const qsizetype colon = params.Server.lastIndexOf(u':');
    if (colon >= 0) {
        const QStringView digits = QStringView(params.Server).mid(colon + 1);
        bool ok = false;
        const int port = AllDigits(digits) ? digits.toInt(&ok) : 0;
        // "db1:5433" becomes server db1 and port 5433. With "db1:70000" the text stays whole and
        // the port keeps its default.
        if (ok && port > 0 && port <= 65535) {
            params.Port = port;
            params.Server.truncate(colon);
        }
    }
    params.UserName = sesion.gStParUsu;
    params.Password = sesion.gStParPas;
    return params;
}
