#include "host/data/SqlValues.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace host {

using data::TFieldType;
using rtl::Variant;
using rtl::VarType;

namespace {

QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString DateText(rtl::TDateTime v)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(v);
    return QStringLiteral("%1-%2-%3").arg(Pad(d.year, 4), Pad(d.month, 2), Pad(d.day, 2));
}

QString TimeText(rtl::TDateTime v)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(v);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(Pad(d.hour, 2), Pad(d.minute, 2), Pad(d.second, 2), Pad(d.msec, 3));
}

QString DateTimeText(rtl::TDateTime v)
{
    return DateText(v) + QLatin1Char('T') + TimeText(v);
}

QVariant ByKind(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return QVariant();
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
        return QVariant(int(v.RawInt()));
    case VarType::Int64:
        return QVariant(qlonglong(v.RawInt()));
    case VarType::UInt8:
    case VarType::UInt16:
        return QVariant(int(v.RawUInt()));
    case VarType::UInt32:
    case VarType::UInt64:
        return QVariant(qlonglong(v.RawUInt()));
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return QVariant(v.ToDouble());
    case VarType::Date:
        return QVariant(DateTimeText(v.RawDouble()));
    case VarType::Boolean:
        return QVariant(v.RawInt() != 0);
    case VarType::String:
        return QVariant(v.RawString());
    case VarType::Array:
        break;
    }
    throw rtl::EDatabaseError(
        QStringLiteral("Un arreglo no se puede enviar como valor de un parámetro"));
}

// "2024-03-05", "2024-03-05 10:20:30", "2024-03-05T10:20:30.125", "10:20:30".
bool ParseDateTimeText(const QString &text, rtl::TDateTime &out)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return false;
    rtl::TDateTime date = 0;
    rtl::TDateTime time = 0;
    if (m.capturedLength(1) > 0 && !rtl::TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(),
                                                       m.captured(3).toInt(), date))
        return false;
    if (m.capturedLength(4) > 0) {
        const QString frac = (m.captured(7) + QStringLiteral("000")).left(3);
        if (!rtl::TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                frac.toInt(), time))
            return false;
    }
    out = rtl::ComposeDateTime(date, time);
    return true;
}

Variant DateFromSql(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        return Variant::FromDate(
            rtl::ComposeDateTime(rtl::EncodeDate(d.year(), d.month(), d.day()),
                                 rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec())));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return Variant::FromDate(rtl::EncodeDate(d.year(), d.month(), d.day()));
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return Variant::FromDate(rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return Variant::FromDate(value.toDouble());
    default:
        break;
    }
    rtl::TDateTime v = 0;
    if (!ParseDateTimeText(value.toString(), v))
        throw rtl::EDatabaseError(
            QStringLiteral("'%1' no es una fecha válida").arg(value.toString()));
    return Variant::FromDate(v);
}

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

sqlite3_stmt *SqliteStatement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

} // namespace

QVariant ToSqlValue(const Variant &value, TFieldType declared)
{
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
        return QVariant(DateText(value.ToDate()));
    case data::ftTime:
        return QVariant(TimeText(value.ToDate()));
    case data::ftDateTime:
    case data::ftTimeStamp:
        return QVariant(DateTimeText(value.ToDate()));
    case data::ftString:
    case data::ftFixedChar:
    case data::ftWideString:
    case data::ftMemo:
    case data::ftWideMemo:
        return QVariant(value.ToString());
    case data::ftBlob:
        return QVariant(value.ToString().toLatin1());
    case data::ftUnknown:
        break;
    }
    return ByKind(value);
}

Variant FromSqlValue(const QVariant &value, TFieldType type)
{
    if (value.isNull())
        return Variant::Null();
    switch (type) {
    case data::ftSmallint:
    case data::ftInteger:
    case data::ftWord:
    case data::ftShortint:
    case data::ftByte:
    case data::ftAutoInc:
    case data::ftLargeint:
    case data::ftLongWord:
        return Variant(static_cast<long long>(value.toLongLong()));
    case data::ftFloat:
    case data::ftCurrency:
    case data::ftBCD:
    case data::ftSingle:
    case data::ftFMTBcd:
        return Variant(value.toDouble());
    case data::ftBoolean:
        return Variant(value.toBool());
    case data::ftDate:
    case data::ftTime:
    case data::ftDateTime:
    case data::ftTimeStamp:
        return DateFromSql(value);
    case data::ftBlob:
        return Variant(QString::fromLatin1(value.toByteArray()));
    case data::ftString:
    case data::ftFixedChar:
    case data::ftWideString:
    case data::ftMemo:
    case data::ftWideMemo:
        return Variant(value.toString());
    case data::ftUnknown:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Variant(static_cast<long long>(value.toLongLong()));
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::QByteArray:
        return Variant(QString::fromLatin1(value.toByteArray()));
    default:
        return Variant(value.toString());
    }
}

TFieldType SqliteDeclaredType(const QString &declared, int &size)
{
    size = 0;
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
        size = width > 0 ? width : 1;
        return data::ftFixedChar;
    }
    if (name.contains(QLatin1String("CHAR"))) { // VARCHAR, NVARCHAR, VARCHAR2, ...
        size = width;
        return width > 0 ? data::ftString : data::ftMemo;
    }
    if (name.contains(QLatin1String("CLOB")) || name.contains(QLatin1String("TEXT")))
        return data::ftMemo;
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
            const char *declared = sqlite3_column_decltype(stmt, i);
            if (declared)
                c.Type = SqliteDeclaredType(QString::fromUtf8(declared), c.Size);
        }
    }
    return columns;
}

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
