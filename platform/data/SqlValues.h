#pragma once

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace data {

// Values cross between the runtime's variants and Qt SQL here, for every
// component that runs statements on a database.
//
// Date-times travel as ISO text without a zone, "yyyy-MM-ddTHH:mm:ss.zzz"
// (dates "yyyy-MM-dd", times "HH:mm:ss.zzz"): SQLite keeps them as such
// texts, which sort and compare in time order, and PostgreSQL reads the
// literal as the column's type, so no time-zone conversion ever touches a
// value. Blobs are texts holding one byte per character (Latin-1).

QString SqlDateText(rtl::TDateTime value);
QString SqlTimeText(rtl::TDateTime value);
QString SqlDateTimeText(rtl::TDateTime value);
// The same text of a QDateTime's own date and time. An invalid QDateTime
// (such as a local time that a daylight-saving change skips) gives "".
QString SqlDateTimeText(const QDateTime &value);

// A date-time as a QDateTime in local time, and a QDateTime's own date and
// time (whatever its zone) as a date-time.
QDateTime ToQDateTime(rtl::TDateTime value);
rtl::TDateTime FromQDateTime(const QDateTime &value);

// How integer variants bind.
enum class IntegerBinding
{
    // int for the kinds a 32-bit signed integer holds (8 to 32 bits signed,
    // 8 and 16 bits unsigned), qlonglong for the others: a 64-bit unsigned
    // value beyond the signed range binds its bit pattern.
    Narrow,
    // qlonglong for the signed kinds, qulonglong for the unsigned ones
    // (SQLite binds a qulonglong as a text).
    Wide
};

// The value to bind for a variant, by the variant's own kind: integers as
// `integers` says; Single, Double and Currency as doubles; Booleans and
// texts as they are; date-times as the text above. Null and empty bind as
// NULL. An array raises rtl::EDatabaseError.
QVariant ToSqlValue(const rtl::Variant &value, IntegerBinding integers);

// A fetched value as a variant of the field type's family, which the field
// then converts exactly: integers of any width as 64-bit integers, the
// float, currency and BCD types as doubles, Booleans, texts, blobs as
// Latin-1 texts. NULL gives Null.
//
// Date, time and date-time fields take a QDateTime, QDate or QTime as it
// is, a number as a date-time count, and a text "yyyy-MM-dd",
// "HH:mm[:ss[.zzz]]" or both joined by 'T' or a blank (month, day and hour
// of one or two digits, up to nine fraction digits after '.' or ','); any
// other text raises rtl::EDatabaseError.
//
// ftUnknown goes by the fetched kind: integers, doubles, Booleans, byte
// arrays as Latin-1 texts, anything else as its text.
rtl::Variant FromSqlValue(const QVariant &value, TFieldType type);

} // namespace data
