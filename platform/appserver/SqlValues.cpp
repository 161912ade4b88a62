/*
 * Converts values between the client's variants and the database's QVariants, in both directions.
 * ToSqlValue chooses by the variant's own type, FromSqlValue by the type of the receiving field.
 * Dates pass through QDateTime both ways, split into calendar parts and put together again, so no
 * zone conversion takes place.
 */
#include "platform/appserver/SqlValues.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace appserver {

using rtl::Variant;
using rtl::VarType;

QString SqlDateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime ToQDateTime(rtl::TDateTime value)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.msec));
}

// Takes the date and time as the value itself shows them: 10:00 stays 10:00 whatever zone the
// QDateTime carries.
rtl::TDateTime FromQDateTime(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return rtl::ComposeDateTime(
        rtl::EncodeDate(date.year(), date.month(), date.day()),
        rtl::EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
}

QVariant ToSqlValue(const Variant &value)
{
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return QVariant();
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
        return QVariant(qlonglong(value.RawInt()));
    // Unsigned values keep their own 64-bit type, as those above the signed maximum would turn
    // negative in a qlonglong.
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return QVariant(qulonglong(value.RawUInt()));
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return QVariant(value.ToDouble());
    case VarType::Boolean:
        return QVariant(value.RawInt() != 0);
    case VarType::Date:
        return QVariant(SqlDateTimeText(ToQDateTime(value.RawDouble())));
    case VarType::String:
        return QVariant(value.RawString());
    case VarType::Array:
        // Leaves the switch for the throw below, which is also reached by a type that has no case.
        break;
    }
    throw rtl::EVariantError(QStringLiteral("Un arreglo no puede ser el valor de un parámetro"));
}

namespace {

// Values that are neither QDateTime nor QDate are read as text, trying ISO, then a space between
// date and time, then a date alone. A missing time means midnight: "2026-01-05" gives 2026-01-05
// 00:00. An unreadable date makes the last attempt invalid too, and so ends in the exception.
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

Variant FromSqlValue(const QVariant &value, data::TFieldType type)
{
    // Tested before the type, because the conversions below would turn NULL into 0, false or an
    // empty text.
    if (value.isNull())
        return Variant::Null();
    switch (type) {
    case data::ftSmallint:
        return Variant(int16_t(value.toInt()));
    case data::ftInteger:
    case data::ftAutoInc:
        return Variant(int32_t(value.toLongLong()));
    case data::ftLargeint:
        return Variant(static_cast<long long>(value.toLongLong()));
    case data::ftFloat:
    case data::ftFMTBcd:
    case data::ftCurrency:
        return Variant(value.toDouble());
    case data::ftDateTime:
    case data::ftDate:
    case data::ftTimeStamp:
        return Variant::FromDate(FromQDateTime(ReadDateTime(value)));
    case data::ftBoolean:
        return Variant(value.toBool());
    case data::ftBlob:
        // Latin-1 maps each byte to the character of the same number, so byte 0xE9 becomes U+00E9
        // and binary content can be recovered unchanged.
        return Variant(QString::fromLatin1(value.toByteArray()));
    default:
        return Variant(value.toString());
    }
}

} // namespace appserver
