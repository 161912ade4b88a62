/*
 * Converts values on their way into Qt SQL bindings and works out field types for the columns that
 * come back. DescribeColumns types an executed query's columns: for PostgreSQL from the type
 * number Qt reports, for SQLite from the declaration text read through the native statement. A
 * column it leaves as ftUnknown can be typed by TypeFromValues, which looks at the fetched rows
 * instead. ToSqlValue works in the other direction and needs no query.
 */
#include "host/data/SqlValues.h"

#include "platform/data/SqlValues.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <limits>
#include <sqlite3.h>

namespace host {

using data::TFieldType;
using rtl::Variant;

namespace {

// An oid without a case of its own is typed as text of size 0.
TFieldType PgType(int oid, int length, int &size)
{
    size = 0;
    switch (oid) {
    case 16:
        return data::ftBoolean;
    case 20:
        return data::ftLargeint;
    case 21:
        return data::ftSmallint;
    case 23:
        return data::ftInteger;
    case 25:
        return data::ftMemo;
    case 700:
    case 701:
    case 1700:
        return data::ftFloat;
    // Only the two character types report a width; a zero or negative length becomes size 0,
    // meaning no declared width.
    case 1042:
        size = length > 0 ? length : 0;
        return data::ftFixedChar;
    case 1043:
        size = length > 0 ? length : 0;
        return data::ftString;
    case 1082:
        return data::ftDate;
    case 1083:
        return data::ftTime;
    case 1114:
    case 1184:
        return data::ftDateTime;
    case 17:
        return data::ftBlob;
    default:
        return data::ftString;
    }
}

// Returns null when the query has no result object or its driver's handle is of another kind. The
// statement still belongs to the query's result, so callers must neither finalize it nor keep it
// longer than the query.
sqlite3_stmt *SqliteStatement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    // The variant stores the pointer itself, so its data is a pointer to that pointer. The cast is
    // unchecked, which is why the type name is compared first.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

} // namespace

// The declared type picks the conversion; the variant's own kind decides only in the fallback at
// the end.
QVariant ToSqlValue(const Variant &value, TFieldType declared)
{
    // Tested before the switch so that a missing value stays NULL and is not converted to a number
    // or text. An invalid QVariant is bound as NULL.
    if (value.IsNull() || value.IsEmpty())
        return QVariant();
    switch (declared) {
    case data::ftSmallint:
    case data::ftInteger:
    case data::ftWord:
    case data::ftShortint:
    case data::ftByte:
    case data::ftAutoInc:
        return QVariant(value.ToInt32());
    case data::ftLargeint:
    case data::ftLongWord:
        return QVariant(qlonglong(value.ToInt64()));
    case data::ftFloat:
    case data::ftCurrency:
    case data::ftBCD:
    case data::ftSingle:
    case data::ftFMTBcd:
        return QVariant(value.ToDouble());
    case data::ftBoolean:
        return QVariant(value.ToBool());
    case data::ftDate:
        return QVariant(data::SqlDateText(value.ToDate()));
    case data::ftTime:
        return QVariant(data::SqlTimeText(value.ToDate()));
    case data::ftDateTime:
    case data::ftTimeStamp:
        return QVariant(data::SqlDateTimeText(value.ToDate()));
    case data::ftString:
    case data::ftFixedChar:
    case data::ftWideString:
    case data::ftMemo:
    case data::ftWideMemo:
        return QVariant(value.ToString());
    // A byte array, unlike a string, is bound as binary data.
    case data::ftBlob:
        return QVariant(value.ToString().toLatin1());
    case data::ftUnknown:
        break;
    }
    // The switch has no default, so a declared type without a case ends up here along with
    // ftUnknown.
    return data::ToSqlValue(value, data::IntegerBinding::Narrow);
}

// Exact names are tested before substrings, and the order of the tests decides the result. Size is
// reset first and set again only for character types, so INTEGER(5) gives ftInteger with size 0.
TFieldType SqliteDeclaredType(const QString &declared, int &size)
{
    size = 0;
    // "NUMERIC(10,2)" yields the name NUMERIC and width 10; the second number is matched but
    // dropped. Text that does not fit the pattern becomes the name as a whole, with width 0.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*([A-Za-z][A-Za-z0-9_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = re.match(declared);
    const QString name = m.hasMatch() ? m.captured(1).toUpper() : declared.trimmed().toUpper();
    const int width = m.hasMatch() ? m.captured(2).toInt() : 0;

    if (name == QLatin1String("SMALLINT") || name == QLatin1String("INT2"))
        return data::ftSmallint;
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT") ||
        name == QLatin1String("INT4") || name == QLatin1String("MEDIUMINT"))
        return data::ftInteger;
    if (name == QLatin1String("BIGINT") || name == QLatin1String("INT8"))
        return data::ftLargeint;
    if (name == QLatin1String("TINYINT"))
        return data::ftShortint;
    if (name == QLatin1String("BOOLEAN") || name == QLatin1String("BOOL"))
        return data::ftBoolean;
    if (name == QLatin1String("DATE"))
        return data::ftDate;
    if (name == QLatin1String("TIME"))
        return data::ftTime;
    if (name == QLatin1String("DATETIME") || name == QLatin1String("TIMESTAMP"))
        return data::ftDateTime;
    if (name == QLatin1String("CHAR") || name == QLatin1String("NCHAR") ||
        name == QLatin1String("CHARACTER")) {
        // A bare CHAR means one character.
        size = width > 0 ? width : 1;
        return data::ftFixedChar;
    }
    if (name.contains(QLatin1String("CHAR"))) { // VARCHAR, NVARCHAR, VARCHAR2, ...
        // VARCHAR(8) gives ftString with size 8; a bare VARCHAR has no bound, so it becomes a memo
        // with size 0.
        size = width;
        return width > 0 ? data::ftString : data::ftMemo;
    }
    if (name.contains(QLatin1String("CLOB")) || name.contains(QLatin1String("TEXT")))
        return data::ftMemo;
    // Takes integer spellings without an exact test, such as UNSIGNED BIG INT. Placed earlier, it
    // would also swallow BIGINT, SMALLINT and TINYINT.
    if (name.contains(QLatin1String("INT")))
        return data::ftInteger;
    if (name.contains(QLatin1String("BLOB")) || name.isEmpty())
        return data::ftBlob;
    // REAL, DOUBLE, FLOAT, NUMERIC, DECIMAL, MONEY and the rest of the
    // numeric affinity: delivered as doubles.
    return data::ftFloat;
}

std::vector<ColumnInfo> DescribeColumns(const QSqlQuery &query, data::Engine engine)
{
    const QSqlRecord record = query.record();
    std::vector<ColumnInfo> columns(record.count());
    sqlite3_stmt *stmt = engine == data::Engine::SQLite ? SqliteStatement(query) : nullptr;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        ColumnInfo &c = columns[i];
        c.Name = field.name();
        if (engine == data::Engine::PG) {
            c.Type = PgType(field.typeID(), field.length(), c.Size);
        } else if (stmt) {
            // Null for an expression column, whose type then stays ftUnknown. Column i is the same
            // in the record and in the statement.
            const char *declared = sqlite3_column_decltype(stmt, i);
            if (declared)
                c.Type = SqliteDeclaredType(QString::fromUtf8(declared), c.Size);
        }
    }
    return columns;
}

// The first non-null value that is not an integer settles the type at once; integers only set
// flags, so a column of 1 and 2.5 is ftFloat. The column index must exist in the rows, as it is
// not checked.
TFieldType TypeFromValues(const std::vector<std::vector<QVariant>> &rows, int column)
{
    bool anyInteger = false;
    bool wide = false;
    for (const std::vector<QVariant> &row : rows) {
        const QVariant &v = row[column];
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: {
            anyInteger = true;
            // A single value outside 32 bits widens the column: 1 and 3000000000 together give
            // ftLargeint.
            const qlonglong n = v.toLongLong();
            if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                wide = true;
            break;
        }
        case QMetaType::Double:
            return data::ftFloat;
        case QMetaType::QByteArray:
            return data::ftBlob;
        default:
            return data::ftString;
        }
    }
    if (anyInteger)
        return wide ? data::ftLargeint : data::ftInteger;
    return data::ftString;
}

} // namespace host
