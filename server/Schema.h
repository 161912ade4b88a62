#pragma once

#include "platform/data/SqlConnection.h"
#include "server/Catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace server {

// The CREATE TABLE statements of an engine for `tables` (the catalogue by
// default), generated from the catalogue: one per table, in its order.
QStringList CreateStatements(data::Engine engine, const QList<TableDef> &tables = Tables());

// The whole schema script of an engine, as the build writes it for
// database administrators: a comment on the engine's types, then each
// table's statement after its description, each ending with a semicolon.
QString SchemaText(data::Engine engine, const QList<TableDef> &tables = Tables());

// Creates every table of `tables` on a database that has none of them, in
// one transaction: a failure leaves no table behind.
void CreateSchema(const data::SqlConnection &connection, const QList<TableDef> &tables = Tables());

// Whether the database holds the suite's tables (it has GN_EMPRE).
bool HasSchema(const data::SqlConnection &connection);

// Drops every table of the suite that the database holds, detail tables
// before the tables they refer to, in one transaction.
void DropSchema(const data::SqlConnection &connection);

} // namespace server
