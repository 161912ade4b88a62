#pragma once

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace appserver {

// Values between the server's statements and its clients.
//
// Date-times travel to the database as ISO texts without a zone
// ("2026-01-05T10:00:00.000"): the form Qt writes into SQLite, and a
// literal PostgreSQL reads as a timestamp without any zone conversion.

QString SqlDateTimeText(const QDateTime &value);
QDateTime ToQDateTime(rtl::TDateTime value);
rtl::TDateTime FromQDateTime(const QDateTime &value);

// A client's value as a bound statement value: integers, doubles, texts,
// Booleans as they are; dates as the ISO text above; empty and null as
// NULL. An array cannot be bound (rtl::EVariantError).
QVariant ToSqlValue(const rtl::Variant &value);

// A column value read from the database as a client field of `type`
// receives it. NULL gives Null; date-times come as QDateTime (PostgreSQL)
// or as ISO text (SQLite); blobs become a text of one character per byte
// (Latin-1), as the platform's blob fields hold them.
rtl::Variant FromSqlValue(const QVariant &value, data::TFieldType type);

} // namespace appserver
