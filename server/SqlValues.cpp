/*
 * Converts values on their way into bound statements and out of result columns. Each direction
 * treats here only the kinds that need a rule of the server's own and leaves the others to the
 * shared conversions of platform/data.
 */
#include "server/SqlValues.h"

#include "platform/data/SqlValues.h"
#include "platform/rtl/Exception.h"

namespace server {

using rtl::Variant;
using rtl::VarType;

QVariant ToSqlValue(const Variant &value)
{
    switch (value.Type()) {
    case VarType::Date:
        // A date-time is a wall-clock reading without a zone: written as it
        // stands, never through a local QDateTime, which has no value for
        // the hour that a change to daylight saving skips.
        return QVariant(data::SqlDateTimeText(value.RawDouble()));
    case VarType::Array:
        throw rtl::EVariantError(
            QStringLiteral("Un arreglo no puede ser el valor de un parámetro"));
    default:
        return data::ToSqlValue(value, data::IntegerBinding::Wide);
    }
}

namespace {

// A bare date counts as midnight. Text is tried as an ISO date-time, then with a blank between
// date and time, and last as a date alone; text that fits none raises an error instead of passing
// on an invalid date.
QDateTime ReadDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!dt.isValid())
        throw rtl::EDatabaseError(
            QStringLiteral("'%1' no es una fecha y hora válida de la base de datos").arg(text));
    return dt;
}

} // namespace

Variant ColumnValue(const QVariant &value, data::TFieldType type)
{
    // Tested first, because the conversions below would turn a NULL into a value such as 0.
    if (value.isNull())
        return Variant::Null();
    switch (type) {
    case data::ftSmallint:
        return Variant(int16_t(value.toInt()));
    case data::ftInteger:
    case data::ftAutoInc:
        return Variant(int32_t(value.toLongLong()));
    case data::ftDateTime:
    case data::ftDate:
    case data::ftTimeStamp:
        return Variant::FromDate(data::FromQDateTime(ReadDateTime(value)));
    default:
        return data::FromSqlValue(value, type);
    }
}

} // namespace server
