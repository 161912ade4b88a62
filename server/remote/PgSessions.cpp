/*
 * Opens remote sessions on a PostgreSQL database. The factory checks a login by connecting a
 * server object as that user, and when this fails it pings the database to tell a refused login
 * from a database that is down. Each session also carries a probe, which uses a connection of its
 * own to find out whether a GenerarDatos call left its rows.
 */
#include "server/remote/PgSessions.h"

#include "platform/data/SqlConnection.h"
#include "server/Catalog.h"
#include "server/CopyLock.h"
#include "server/Identity.h"
#include "server/NmPrgseServer.h"

#include <QSqlQuery>
#include <libpq-fe.h>

namespace server {

// Returns an empty text when the server accepts connections, otherwise the reason for the message.
// The ping needs no valid user or password, so it can judge the server apart from the login.
QString PgUnreachable(const data::ConnectionParams &database)
{
    // These arrays must outlive the pings, which read them through bare pointers. A null value
    // leaves the choice to libpq's defaults.
    const QByteArray host = database.Server.toUtf8();
    const QByteArray port = database.Port > 0 ? QByteArray::number(database.Port) : QByteArray();
    const QByteArray name = database.Database.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
    const char *values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(), name.constData(), "5",
                            nullptr};
    switch (PQpingParams(keys, values, 0)) {
    case PQPING_OK:
    case PQPING_REJECT: // up, but refusing connections now (starting, shutting down)
        return PQpingParams(keys, values, 0) == PQPING_OK
                   ? QString()
                   : QStringLiteral("el servidor PostgreSQL rechaza conexiones por ahora");
    case PQPING_NO_RESPONSE:
        return QStringLiteral("el servidor PostgreSQL no responde en %1%2")
            .arg(database.Server.isEmpty() ? QStringLiteral("el equipo local") : database.Server)
            .arg(database.Port > 0 ? QStringLiteral(":%1").arg(database.Port) : QString());
    // Reached when libpq made no attempt at all, as with parameters it cannot use.
    default:
        return QStringLiteral("los parámetros de conexión a PostgreSQL no son válidos");
    }
}

remote::SessionFactory PgSessionFactory(const data::ConnectionParams &database)
{
    // Holds a copy of `database`, since it runs after the factory function has returned; each
    // login then fills in its own user and password.
    return [database](const QString &user, const QString &password) {
        data::ConnectionParams params = database;
        params.UserName = user;
        params.Password = password;
        remote::SessionObjects objects;
        // Refused before connecting, because libpq puts a default user in place of a missing one.
        if (user.trimmed().isEmpty())
            throw remote::ELoginRefused(QStringLiteral("sin usuario"));
        try {
            objects.Server = CreateNmPrgseServer(kNmPrgseProgId, params);
        } catch (const rtl::EDatabaseError &e) {
            // The server answers, so it was the login it refused.
            if (const QString down = PgUnreachable(database); !down.isEmpty())
                throw rtl::EDatabaseError(QStringLiteral("La base de datos no está disponible: ") +
                                          down);
            throw remote::ELoginRefused(QStringLiteral("refused"));
        }
        // Keeps its own copy of the parameters, login included, so it can connect without the
        // session's server object.
        objects.Probe = [params](const QString &name, const rtl::Variant &call) {
            return CallOutcome(params, name, call);
        };
        return objects;
    };
}

// Judges a GenerarDatos call by its effect: Done if the new sequence has rows, NotDone if it has
// none. For the parameters (table, 1, 2025, 3, 4) it looks for company 1, year 2025, sequence 4;
// the previous sequence, 3, plays no part.
remote::Outcome CallOutcome(const data::ConnectionParams &session, const QString &name,
                            const rtl::Variant &params)
{
    if (name.compare(QLatin1String("GenerarDatos"), Qt::CaseInsensitive) != 0 ||
        !params.IsArray() || params.ArrayLength() != 5)
        return remote::Outcome::Unknown;
    try {
        // The name is the catalogue's, never the caller's text.
        const TableDef *table = FindBudgetTable(params[0].ToString());
        if (!table)
            return remote::Outcome::Unknown;
        data::SqlConnection connection(session);
        const QString operation = QStringLiteral("Resultado de GenerarDatos %1").arg(table->Name);
        const int16_t company = int16_t(params[1].ToInt32());
        const int16_t year = int16_t(params[2].ToInt32());
        const int32_t sequence = params[4].ToInt32();
        // A copy still running (its server lost or not) holds this lock
        // until it commits or rolls back: the answer waits for it.
        data::TransactionScope transaction(connection, operation);
        // Has to come before the query: rows of an uncommitted copy are invisible here, and the
        // answer would be NotDone for a copy about to commit.
        LockCopy(connection.Database(), connection.GetEngine(), table->Name, company, year,
                 sequence, operation);
        QSqlQuery q = data::PrepareChecked(
            connection.Database(),
            QStringLiteral("SELECT 1 FROM %1 WHERE COD_EMPR = :COD_EMPR AND ANO_PRES = :ANO_PRES "
                           "AND SEC_PRES = :SEC_PRES LIMIT 1")
                .arg(table->Name),
            operation);
        q.bindValue(QStringLiteral(":COD_EMPR"), company);
        q.bindValue(QStringLiteral(":ANO_PRES"), year);
        q.bindValue(QStringLiteral(":SEC_PRES"), sequence);
        data::ExecChecked(q, operation);
        return q.next() ? remote::Outcome::Done : remote::Outcome::NotDone;
    } catch (const rtl::Exception &) {
        // A failed check proves nothing about the copy, so it must not be reported as NotDone.
        return remote::Outcome::Unknown;
    }
}

} // namespace server
