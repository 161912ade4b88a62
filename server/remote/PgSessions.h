#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/remote/RemoteService.h"

#include <QString>

namespace server {

// The sessions of the network service: each one logs into the PostgreSQL
// database of `database` (driver, database, host, port; no user) as the
// user who opened it, so that PostgreSQL's own authentication and grants
// decide what the session may do, and serves the budget process's server
// on that login. A login PostgreSQL refuses raises remote::ELoginRefused
// whatever the reason (unknown role, wrong password, no right to connect);
// a database that does not answer raises rtl::EDatabaseError.
remote::SessionFactory PgSessionFactory(const data::ConnectionParams &database);

// Empty when the PostgreSQL server of `database` answers (libpq's ping,
// which logs nobody in); otherwise why not, in Spanish.
QString PgUnreachable(const data::ConnectionParams &database);

// Whether a remote function call whose answer was lost took effect, asked
// on a connection of the session's user: GenerarDatos is done when its
// table holds rows of the new sequence (the copy is one transaction, so
// they are all there), not done when it holds none. Anything else is
// unknown.
remote::Outcome CallOutcome(const data::ConnectionParams &session, const QString &name,
                            const rtl::Variant &params);

} // namespace server
