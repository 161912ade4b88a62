#pragma once

#include <QString>

namespace data {

// Where a database connection goes. Driver ids follow the suite's naming:
// "SQLite" and "PG" have drivers here (Qt's QSQLITE and QPSQL); "MSSQL" and
// "ORA" are recognised ids that choose engine-specific SQL but cannot
// connect on this platform.
struct ConnectionParams
{
    QString DriverID;  // "SQLite", "PG", "MSSQL", "ORA"
    QString Database;  // SQLite: file path; PG: database name
    QString Server;    // PG: host name or socket directory
    int Port = 0;      // PG: 0 means the default
    QString UserName;
    QString Password;  // never logged or shown

    bool operator==(const ConnectionParams &) const = default;
};

} // namespace data
