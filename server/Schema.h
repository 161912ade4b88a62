#pragma once

#include "platform/data/SqlConnection.h"

#include <QString>
#include <QStringList>

namespace server {

// The schema script of an engine: resources/sql/schema_sqlite.sql or
// schema_pg.sql, built into the program.
QString SchemaText(data::Engine engine);

// The statements of a schema script: each ends with a semicolon at the end
// of a line; lines that start with "--" are comments.
QStringList SplitStatements(const QString &script);

// Creates every table of the suite on a database that has none of them,
// in one transaction: a failure leaves no table behind.
void CreateSchema(const data::SqlConnection &connection);

// Whether the database holds the suite's tables (it has GN_EMPRE).
bool HasSchema(const data::SqlConnection &connection);

// Drops every table of the suite that the database holds, detail tables
// before the tables they refer to, in one transaction.
void DropSchema(const data::SqlConnection &connection);

} // namespace server
