#pragma once

#include <QString>

namespace znmhost {

// The database password: the environment variable ZNM_DB_PASSWORD when it
// is set (even empty), which is then removed from the process environment
// (and wiped from /proc/<pid>/environ); otherwise, when mayAsk, for a
// PostgreSQL database and a terminal on standard input, asked without echo
// on the terminal (prompt names the user and server); otherwise empty.
// Never from an option or a file, never printed.
QString ReadPassword(const QString &driver, const QString &prompt, bool mayAsk = true);

} // namespace znmhost
