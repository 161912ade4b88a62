#pragma once

#include "platform/data/Field.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Variant.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

namespace host {

// Values cross between the runtime's variants and Qt SQL here, in one
// place for both engines.
//
// Date-times travel as ISO text without a zone, "yyyy-MM-ddTHH:mm:ss.zzz"
// (dates "yyyy-MM-dd", times "HH:mm:ss.zzz"), the form the application
// server writes too: SQLite keeps them as such texts, which sort and compare
// in time order, and PostgreSQL reads the literal as the column's type, so
// no time-zone conversion ever touches a value. Blobs are texts holding one
// byte per character.

// The value to bind for a parameter or field of the given declared type;
// ftUnknown binds by the variant's own kind. Null and empty bind as NULL.
QVariant ToSqlValue(const rtl::Variant &value, data::TFieldType declared);

// A fetched value as a variant of the field's type family (the field then
// converts it exactly). Date texts in the form above, with 'T' or a blank
// between date and time and with or without milliseconds, read as
// date-times; any other text for a date field raises rtl::EDatabaseError.
rtl::Variant FromSqlValue(const QVariant &value, data::TFieldType type);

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
