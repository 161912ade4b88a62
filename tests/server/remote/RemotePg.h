#pragma once

#include "platform/remote/RemoteAppServer.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/RemoteService.h"
#include "server/Identity.h"
#include "server/remote/PgSessions.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <memory>
#include <unistd.h>

// The suite's server served over gRPC on loopback, on a test database of
// the fixture's PostgreSQL server, to logins that need their passwords.
namespace znmtest {

inline QString TlsFile(const char *name)
{
    return QStringLiteral(ZNM_BINARY_DIR "/tls/") + QLatin1String(name);
}

inline void Exec(TestDatabase &db, const QString &sql)
{
    QSqlQuery q(db.Connection().Database());
    if (!q.exec(sql))
        throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
}

// A PostgreSQL login of its own for a test, member of znm_password_login
// (so the fixture asks it for its password), with the rights it is given
// on the database's tables. Dropped with everything it was granted.
class PasswordRole
{
public:
    PasswordRole(TestDatabase &db, const QString &rights = QStringLiteral("ALL"))
        : m_db(db), m_name(QStringLiteral("znm_r%1_%2").arg(getpid()).arg(++Counter())),
          m_password(QStringLiteral("clave-%1").arg(m_name))
    {
        Exec(db, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE znm_password_login")
                     .arg(m_name, m_password));
        Exec(db,
             QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA public TO %2").arg(rights, m_name));
        Exec(db, QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(m_name));
    }
    ~PasswordRole()
    {
        try {
            Exec(m_db, QStringLiteral("DROP OWNED BY %1").arg(m_name));
            Exec(m_db, QStringLiteral("DROP ROLE %1").arg(m_name));
        } catch (const std::exception &) {
            // The database goes next, and the role's rights with it.
        }
    }
    const QString &Name() const { return m_name; }
    const QString &Password() const { return m_password; }

private:
    static std::atomic<int> &Counter()
    {
        static std::atomic<int> n{0};
        return n;
    }
    TestDatabase &m_db;
    QString m_name;
    QString m_password;
};

// The database as the service sees it: no user of its own.
inline data::ConnectionParams ServiceDatabase(const TestDatabase &db)
{
    data::ConnectionParams p = db.Params();
    p.UserName.clear();
    p.Password.clear();
    return p;
}

struct Served
{
    std::unique_ptr<remote::RemoteService> Service;
    std::unique_ptr<remote::RemoteServer> Server;

    explicit Served(const TestDatabase &db, remote::ServiceOptions options = {})
    {
        options.ProgId = server::kNmPrgseProgId;
        options.ClassId = server::kNmPrgseClassId;
        Service = std::make_unique<remote::RemoteService>(
            server::PgSessionFactory(ServiceDatabase(db)), options);
        remote::ServerSettings s;
        s.Listen = QStringLiteral("127.0.0.1:0");
        s.CertFile = TlsFile("server.crt");
        s.KeyFile = TlsFile("server.key");
        Server = std::make_unique<remote::RemoteServer>(s, *Service);
    }

    remote::ClientSettings Client() const
    {
        remote::ClientSettings c;
        c.Addresses << QStringLiteral("localhost:%1").arg(Server->Port());
        c.CAFile = TlsFile("ca.crt");
        return c;
    }
};

} // namespace znmtest
