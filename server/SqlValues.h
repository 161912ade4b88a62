#pragma once

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QVariant>

namespace server {

// Values between the server's statements and its clients. The forms are
// those of platform/data/SqlValues.h; what is here are the server's own
// rules where they differ from the shared ones.

// A client's value as a bound statement value: integers as 64-bit values
// (unsigned kinds unsigned), doubles, texts, Booleans as they are; dates as
// the ISO text of a local QDateTime; empty and null as NULL. An array
// cannot be bound (rtl::EVariantError).
QVariant ToSqlValue(const rtl::Variant &value);

// A column value read from the database as a client field of `type`
// receives it. NULL gives Null; small and plain integers come in their own
// width (16 and 32 bits); date-times come as QDateTime or QDate
// (PostgreSQL) or as ISO text (SQLite), read as Qt reads ISO dates; the
// other types as data::FromSqlValue gives them (blobs as a text of one
// character per byte, as the platform's blob fields hold them).
rtl::Variant ColumnValue(const QVariant &value, data::TFieldType type);

} // namespace server
