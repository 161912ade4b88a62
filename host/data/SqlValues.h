#pragma once

#include "platform/data/Field.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Variant.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

namespace host {

// The host's side of the values that cross to Qt SQL: binding by declared
// type and the description of result columns. The value rules themselves
// (date-time texts, blobs, fetched values) live in
// platform/data/SqlValues.h, shared with the application server.

// The value to bind for a parameter or field of the given declared type,
// in the forms of platform/data/SqlValues.h; ftUnknown binds by the
// variant's own kind with integers narrow (data::ToSqlValue). Null and
// empty bind as NULL; blobs bind their Latin-1 bytes.
QVariant ToSqlValue(const rtl::Variant &value, data::TFieldType declared);

// A column of a result, typed from the engine's description of it.
struct ColumnInfo
{
    QString Name;
    data::TFieldType Type = data::ftUnknown; // ftUnknown: decided from the values
    int Size = 0;                            // declared width of text columns
};

// The columns of an executed query. PostgreSQL names the type of every
// column; SQLite gives the declared type of columns taken straight from a
// table (aliases too), and expression columns come back ftUnknown.
std::vector<ColumnInfo> DescribeColumns(const QSqlQuery &query, data::Engine engine);

// The type of a column the engine could not type, from its fetched values:
// integers (32-bit when every value fits), floats, texts, blobs; a column
// of nulls only, or of no rows, is a text column.
data::TFieldType TypeFromValues(const std::vector<std::vector<QVariant>> &rows, int column);

// A declared SQLite column type ("VARCHAR(8)", "SMALLINT", "TIMESTAMP") as
// a field type and width. Unknown names follow SQLite's affinity rules.
data::TFieldType SqliteDeclaredType(const QString &declared, int &size);

} // namespace host
