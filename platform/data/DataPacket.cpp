/*
 * Turns a dataset into XML packet text and reads such text back into a dataset. Saving writes the
 * fields as metadata, then one element per surviving record, with non-null values as attributes;
 * loading pulls elements in a fixed order, builds a column table from the metadata and uses it to
 * parse and place the attributes of each row. Both directions share one table of type names, and
 * valueText and readValue have to agree on every text form. Loading must close and clear the
 * dataset first and activate it last, because fields and records can only be added while it is
 * closed.
 */
#include "platform/data/DataPacket.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <optional>

namespace data {

using rtl::Variant;

namespace {

// Far above any real packet, low enough that a hostile one cannot make us
// allocate per-field structures without end.
constexpr int MaxFields = 4096;
// Largest WIDTH a packet may declare, 1073741824; it still fits an int.
constexpr int MaxWidth = 1 << 30;

struct PacketType
{
    const char *name;
    const char *subtype; // nullptr: none
    TFieldType type;
};

// Order matters for writing: the first entry of a field type is the one used.
const PacketType packetTypes[] = {
    {"string", nullptr, ftString},
    {"string", "FixedChar", ftFixedChar},
    {"string.uni", nullptr, ftWideString},
    {"i1", nullptr, ftShortint},
    {"ui1", nullptr, ftByte},
    {"i2", nullptr, ftSmallint},
    {"ui2", nullptr, ftWord},
    {"i4", nullptr, ftInteger},
    {"i4", "Autoinc", ftAutoInc},
    {"ui4", nullptr, ftLongWord},
    {"i8", nullptr, ftLargeint},
    {"r4", nullptr, ftSingle},
    {"r8", nullptr, ftFloat},
    {"r8", "Money", ftCurrency},
    {"fixed", nullptr, ftBCD},
    {"fixedFMT", nullptr, ftFMTBcd},
    {"date", nullptr, ftDate},
    {"time", nullptr, ftTime},
    {"dateTime", nullptr, ftDateTime},
    {"SQLdateTime", nullptr, ftTimeStamp},
    {"boolean", nullptr, ftBoolean},
    {"bin.hex", "Text", ftMemo},
    {"bin.hex", "WideText", ftWideMemo},
    {"bin.hex", "Binary", ftBlob},
    {"bin.hex", nullptr, ftBlob},
};

// Scans the table from the top, so ftBlob is written with SUBTYPE "Binary" and not by the later
// row without one. A type with no row, such as ftUnknown, gets the first row and therefore comes
// back from a packet as ftString.
const PacketType &packetTypeOf(TFieldType type)
{
    for (const PacketType &p : packetTypes)
        if (p.type == type)
            return p;
    return packetTypes[0]; // untyped values travel as text
}

// Finds the field type for a packet's type name and subtype, or nothing when the name is unknown.
// The name is matched exactly, the subtype without regard to case.
std::optional<TFieldType> fieldTypeOf(QStringView name, QStringView subtype)
{
    std::optional<TFieldType> plain;
    // A row without subtype is only remembered, since a later row may still match the subtype:
    // "i4" with "autoinc" passes the plain ftInteger row and returns ftAutoInc, while "i4" with an
    // unknown subtype ends as ftInteger.
    for (const PacketType &p : packetTypes) {
        if (name != QLatin1String(p.name))
            continue;
        if (p.subtype && subtype.compare(QLatin1String(p.subtype), Qt::CaseInsensitive) == 0)
            return p.type;
        if (!p.subtype && !plain)
            plain = p.type;
    }
    return plain;
}

// Shared by fail(), which puts it in front of each message, and LoadFromXml, which looks for it to
// avoid adding it twice.
QString faultPrefix()
{
    return QStringLiteral("Paquete de datos XML no válido: ");
}

// Being noreturn, it lets a lambda or function that must yield a value end in a call to it.
[[noreturn]] void fail(const QString &why)
{
    throw rtl::EDatabaseError(faultPrefix() + why);
}

// Fills with leading zeros up to the width, so pad(7, 2) gives "07"; a longer number is not cut.
QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

QString dateText(const rtl::DecodedDateTime &d)
{
    return pad(d.year, 4) + pad(d.month, 2) + pad(d.day, 2);
}

// The milliseconds follow the seconds with no separator: 9:05:07 and 42 ms gives "09:05:07042",
// the 11-character form that readTime accepts.
QString timeText(const rtl::DecodedDateTime &d)
{
    return pad(d.hour, 2) + u':' + pad(d.minute, 2) + u':' + pad(d.second, 2) + pad(d.msec, 3);
}

// Writes a count of 1/10000 as decimal text using integers alone, so no digit is lost. For -12500
// the magnitude splits into 1 and "2500", the zeros are trimmed and the result is "-1.25"; 30000
// gives "3" with no point.
QString currencyText(int64_t scaled)
{
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the most negative int64_t valid; its positive
    // counterpart does not fit the signed type.
    const uint64_t m = negative ? 0 - uint64_t(scaled) : uint64_t(scaled);
    QString t = QString::number(m / 10000);
    QString frac = QStringLiteral("%1").arg(m % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        t += u'.' + frac;
    return negative ? u'-' + t : t;
}

// XML 1.0 holds tab, CR, LF and characters from blank up, less the
// non-characters FFFE/FFFF and unpaired surrogates.
int firstUnwritableChar(const QString &s)
{
    // Returns the code of the first offending UTF-16 unit, or -1 if there is none. A NUL character
    // returns 0, so callers must test for >= 0 and not for non-zero.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return c;
        if (c == 0xFFFE || c == 0xFFFF)
            return c;
        // A high surrogate is accepted only with a low one right after it, and both are then
        // stepped over. A low surrogate met by the loop itself is therefore unpaired.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
                ++i;
                continue;
            }
            return c;
        }
        if (QChar::isLowSurrogate(c))
            return c;
    }
    return -1;
}

// Field names become attribute names: letters, digits, '_', '-', '.', not
// starting with a digit, '-' or '.'.
bool isXmlName(const QString &name)
{
    // Letters and digits are judged by Unicode, so accented names pass. A colon does not, which
    // keeps a field name from being read as a namespace prefix.
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return true;
}

// Gives the attribute text for a value that is neither null nor empty; SaveToXml skips those
// before calling. The field's type picks the format, and types without a case of their own fall
// through to the code after the switch.
QString valueText(const TField &f, const Variant &v)
{
    switch (f.DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
        // The shortest digits that read back as the same double, with '.' as decimal point
        // whatever the locale.
        return QString::number(v.ToDouble(), 'g', QLocale::FloatingPointShortest);
    case ftSingle:
        // Nine significant digits are enough to restore any float exactly.
        return QString::number(float(v.ToDouble()), 'g', 9);
    case ftBCD:
        // A currency value already holds the scaled integer, so it is taken as it is. Other values
        // are multiplied by 10000 and rounded to a whole number: 1.25 becomes 12500, then "1.25".
        return currencyText(v.Type() == rtl::VarType::Currency
                                ? v.RawCurrency()
                                : int64_t(std::nearbyint(v.ToExtended() * 10000.0L)));
    case ftDate:
        return dateText(rtl::DecodeDateTime(v.ToDate()));
    case ftTime:
        return timeText(rtl::DecodeDateTime(v.ToDate()));
    case ftDateTime:
    case ftTimeStamp: {
        const rtl::DecodedDateTime d = rtl::DecodeDateTime(v.ToDate());
        return dateText(d) + u'T' + timeText(d);
    }
    case ftBoolean:
        return v.ToBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftBlob: {
        const QString bytes = v.ToString();
        // Blob bytes are held one per character. A character above 0xFF has no Latin-1 byte, and
        // converting it would silently change the data, so the save is stopped.
        for (QChar c : bytes)
            if (c.unicode() > 0xFF)
                throw rtl::EDatabaseError(
                    QStringLiteral("El campo binario '%1' tiene un carácter que no es un byte")
                        .arg(f.FieldName()));
        return QString::fromLatin1(bytes.toLatin1().toBase64());
    }
    default:
        break;
    }
    if (v.IsText())
        return v.RawString();
    // A floating value in a field without a case above, such as an untyped one, also needs the
    // locale-independent form.
    if (v.Type() == rtl::VarType::Double || v.Type() == rtl::VarType::Single)
        return QString::number(v.RawDouble(), 'g', QLocale::FloatingPointShortest);
    return v.ToString();
}

// Checks only that the text is an integer within 64 bits. The narrower limits of the smaller
// integer types are not tested here.
bool readInt(QStringView t, int64_t &out)
{
    bool ok = false;
    out = t.toLongLong(&ok);
    return ok;
}

// Reads exactly `count` ASCII digits from `pos`, so the signs and blanks that a general number
// parser would accept are refused. From "20240131", position 4 and count 2 give 1. `out` may hold
// a partial number when the result is false.
bool readDigits(QStringView t, qsizetype pos, int count, int &out)
{
    if (pos + count > t.size())
        return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = t[pos + i];
        if (c < u'0' || c > u'9')
            return false;
        out = out * 10 + (c.unicode() - u'0');
    }
    return true;
}

// YYYYMMDD
bool readDate(QStringView t, rtl::TDateTime &out)
{
    // Left unset on purpose: the && chain reaches TryEncodeDate only after all three have been
    // read. Whether the day exists in that month is left to that call.
    int y, m, d;
    return t.size() == 8 && readDigits(t, 0, 4, y) && readDigits(t, 4, 2, m) &&
           readDigits(t, 6, 2, d) && rtl::TryEncodeDate(y, m, d, out);
}

// HH:MM:SS, then optionally mmm
bool readTime(QStringView t, rtl::TDateTime &out)
{
    int h, mi, s, ms = 0;
    // The length is tested first, so that indexing positions 2 and 5 stays within the text.
    if ((t.size() != 8 && t.size() != 11) || t[2] != u':' || t[5] != u':')
        return false;
    if (!readDigits(t, 0, 2, h) || !readDigits(t, 3, 2, mi) || !readDigits(t, 6, 2, s))
        return false;
    // With 8 characters there are no milliseconds and ms keeps its 0.
    if (t.size() == 11 && !readDigits(t, 8, 3, ms))
        return false;
    return rtl::TryEncodeTime(h, mi, s, ms, out);
}

// A decimal text ([-]digits[.digits]) as value x 10000, exactly, the fifth
// decimal and beyond rounded half to even; false unless the result lies
// within a fixed-point field's limits (a signed 64-bit count of 1/10000),
// which is checked after scaling and rounding.
bool readScaled(QStringView t, int64_t &out)
{
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == u'-';
    if (negative || (!t.isEmpty() && t[0] == u'+'))
        ++i;
    // Past this the value is out of range whatever follows; below it the
    // scaling cannot overflow 128 bits.
    constexpr __int128 kTooLarge = __int128(1) << 100;
    // Collects the magnitude as an integer, the sign kept apart; at most four decimals enter it.
    __int128 v = 0;
    int decimals = 0, digits = 0;
    bool point = false, restNonZero = false;
    int firstDropped = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        ++digits;
        const int d = c.unicode() - u'0';
        // From the fifth decimal on, digits no longer enter v. Rounding needs just the first of
        // them and whether anything after it is non-zero, so decimals of any length cost no range.
        if (point && decimals >= 4) {
            if (firstDropped < 0)
                firstDropped = d;
            else
                restNonZero = restNonZero || d != 0;
            continue;
        }
        v = v * 10 + d;
        if (point)
            ++decimals;
        if (v > kTooLarge)
            return false;
    }
    // Refuses texts without a digit, such as "", "-" or ".", while ".5" and "5." are accepted.
    if (digits == 0)
        return false;
    // Supplies the decimals the text did not have: "2.5" arrives as 25 with one decimal and is
    // multiplied by ten three times, giving 25000.
    for (; decimals < 4; ++decimals)
        v *= 10;
    // Half goes to the even neighbour: "1.00005" stays 10000, "1.00015" goes from 10001 to 10002,
    // and "1.000051" becomes 10001 because a non-zero digit follows the 5.
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (v & 1))))
        ++v;
    // The sign comes after the rounding, so a negative text rounds to the mirror image of its
    // positive one.
    if (negative)
        v = -v;
    if (v < kBcdMinScaled || v > kBcdMaxScaled)
        return false;
    out = int64_t(v);
    return true;
}

// Parses attribute text by the type the packet declares and raises a packet fault naming the
// column if it does not fit. It undoes valueText, so a change of format in one has to be made in
// the other.
Variant readValue(TFieldType type, QStringView t, const QString &column)
{
    // Declared to return a Variant although it always throws, so that it can stand as the second
    // branch of the conditional expressions below. The message quotes no more than 40 characters
    // of the value.
    const auto bad = [&]() -> Variant {
        fail(QStringLiteral("el valor '%1' de la columna '%2' no es del tipo %3")
                 .arg(t.left(40).toString(), column, FieldTypeName(type)));
    };
    switch (type) {
    case ftShortint:
    case ftByte:
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLongWord:
    case ftLargeint: {
        int64_t i;
        return readInt(t, i) ? Variant(static_cast<long long>(i)) : bad();
    }
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
    case ftSingle: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) ? Variant(d) : bad();
    }
    case ftBCD: {
        int64_t scaled;
        return readScaled(t, scaled) ? Variant::FromCurrency(scaled) : bad();
    }
    case ftDate: {
        rtl::TDateTime d;
        return readDate(t, d) ? Variant::FromDate(d) : bad();
    }
    case ftTime: {
        rtl::TDateTime d;
        return readTime(t, d) ? Variant::FromDate(d) : bad();
    }
    case ftDateTime:
    case ftTimeStamp: {
        rtl::TDateTime d, tm;
        // Needs nine characters before position 8 is looked at. The date is the first eight and
        // the time begins after the 'T', so "20240131T09:05:07" splits into "20240131" and
        // "09:05:07".
        if (t.size() < 9 || t[8] != u'T' || !readDate(t.left(8), d) || !readTime(t.mid(9), tm))
            return bad();
        return Variant::FromDate(rtl::ComposeDateTime(d, tm));
    }
    case ftBoolean:
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return Variant(true);
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return Variant(false);
        return bad();
    case ftBlob: {
        // By default the decoder skips characters that are not base64; this option makes it report
        // them, so damaged data is refused and not shortened. The bytes then become one character
        // each, as valueText expects them.
        const auto r =
            QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return r ? Variant(QString::fromLatin1(*r)) : bad();
    }
    default:
        // Text, memo and wide text are taken exactly as the XML reader delivers them.
        return Variant(t.toString());
    }
}

// One column as the packet declares it, kept to interpret the row attributes.
struct Column
{
    QString name;
    // The packet's type, which may differ from that of the dataset field with the same name.
    // Values are parsed by this one, then converted by the field in AppendLoadedRecord.
    TFieldType type;
    int target; // dataset field index, -1 when the dataset does not use it
};

} // namespace

QString SaveToXml(const TDataSet &dataSet)
{
    if (!dataSet.Active())
        throw rtl::EDatabaseError(
            QStringLiteral("No se puede guardar el conjunto de datos cerrado '%1'")
                .arg(dataSet.objectName()));
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const TField *f : dataSet.Fields()) {
        // Checked while writing the metadata, because each row will use the same name as an
        // attribute.
        if (!isXmlName(f->FieldName()))
            throw rtl::EDatabaseError(
                QStringLiteral("El nombre de campo '%1' no sirve como nombre de atributo XML")
                    .arg(f->FieldName()));
        const PacketType &p = packetTypeOf(f->DataType());
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f->FieldName());
        w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(p.name));
        if (p.subtype)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(p.subtype));
        if (IsTextType(f->DataType()) || f->DataType() == ftUnknown || f->Size() > 0) {
            // Wide text declares two units per character, and readPacket halves them again: size
            // 20 is written as 40 and read as 20. A width of 0 is written as 1.
            const int width = f->DataType() == ftWideString ? f->Size() * 2 : f->Size();
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(std::max(width, 1)));
        }
        if (f->DataType() == ftBCD)
            w.writeAttribute(QStringLiteral("DECIMALS"), QStringLiteral("4"));
        if (f->Required())
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (TRecordId id : dataSet.m_order) {
        // An id is a direct index into m_records. Records deleted with cached updates on stay in
        // m_order with status usDeleted, so they have to be passed over here.
        const auto &r = dataSet.m_records[size_t(id)];
        if (!r.live || r.status == usDeleted)
            continue;
        w.writeEmptyElement(QStringLiteral("ROW"));
        for (const TField *f : dataSet.Fields()) {
            // Taken from the stored record and not from the edit buffer, so changes that have not
            // been posted are not saved.
            const Variant &v = r.values[size_t(f->Index())];
            // The missing attribute is what marks a null; readPacket starts each row with nulls
            // and fills in what it finds.
            if (v.IsNull() || v.IsEmpty())
                continue;
            const QString text = valueText(*f, v);
            // Tested before the text reaches the writer, so the error can name the field and the
            // character.
            const int bad = firstUnwritableChar(text);
            if (bad >= 0)
                throw rtl::EDatabaseError(
                    QStringLiteral("El campo '%1' tiene un carácter que XML no admite (código %2)")
                        .arg(f->FieldName())
                        .arg(bad));
            w.writeAttribute(f->FieldName(), text);
        }
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    if (w.hasError())
        throw rtl::EDatabaseError(QStringLiteral("No se pudo escribir el paquete de datos XML"));
    return out;
}

namespace {

// Reads one packet into `dataSet`, which is closed and empty on entry.
void readPacket(QXmlStreamReader &r, TDataSet &dataSet, bool createFields)
{
    // Advances to the next start tag, end tag or end of document and passes over comments,
    // processing instructions and white space. All reading goes through it, so malformed XML,
    // stray text, a DTD or an undeclared entity is refused wherever it occurs, even in skipped
    // parts.
    const auto next = [&]() {
        for (;;) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::DTD)
                fail(QStringLiteral("no se admite una declaración de tipo de documento"));
            if (t == QXmlStreamReader::EntityReference)
                fail(QStringLiteral("entidad no declarada '%1'").arg(r.name().toString()));
            if (t == QXmlStreamReader::Invalid)
                fail(QStringLiteral("%1 (línea %2, columna %3)")
                         .arg(r.errorString())
                         .arg(r.lineNumber())
                         .arg(r.columnNumber()));
            if (t == QXmlStreamReader::Characters && !r.isWhitespace())
                fail(QStringLiteral("texto inesperado en la línea %1").arg(r.lineNumber()));
            if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndElement ||
                t == QXmlStreamReader::EndDocument)
                return t;
        }
    };
    // Takes exactly one tag from the reader; anything but the start of the named element is a
    // fault.
    const auto expectStart = [&](const char *name) {
        if (next() != QXmlStreamReader::StartElement || r.name() != QLatin1String(name))
            fail(QStringLiteral("se esperaba el elemento %1 en la línea %2")
                     .arg(QLatin1String(name))
                     .arg(r.lineNumber()));
    };
    // Skips the rest of the current element, checking what it holds.
    const auto skipElement = [&]() {
        // The reader stands just after a start tag, hence the 1. With one child inside, the depth
        // goes 1, 2, 1, 0 and the reader ends on the matching end tag.
        int depth = 1;
        while (depth > 0)
            depth += next() == QXmlStreamReader::StartElement ? 1 : -1;
    };

    expectStart("DATAPACKET");
    expectStart("METADATA");
    expectStart("FIELDS");
    std::vector<Column> columns;
    // Packet column name, in its exact case, to position in `columns`.
    QHash<QString, int> byName;
    while (next() == QXmlStreamReader::StartElement) {
        if (r.name() != QLatin1String("FIELD"))
            fail(QStringLiteral("elemento inesperado %1 en FIELDS").arg(r.name().toString()));
        // Tested before the column is stored, so at most MaxFields of them are ever kept.
        if (columns.size() >= size_t(MaxFields))
            fail(QStringLiteral("más de %1 campos").arg(MaxFields));
        const QXmlStreamAttributes a = r.attributes();
        const QString name = a.value(QLatin1String("attrname")).toString();
        // Just a view of the attribute text; it is used up before skipElement moves the reader on.
        const QStringView typeName = a.value(QLatin1String("fieldtype"));
        const auto type = fieldTypeOf(typeName, a.value(QLatin1String("SUBTYPE")));
        if (name.isEmpty() || byName.contains(name))
            fail(QStringLiteral("campo sin nombre o repetido '%1'").arg(name));
        // Rows carry each field as an attribute, so its name must be one.
        if (!isXmlName(name))
            fail(QStringLiteral("el nombre de campo '%1' no es un nombre XML").arg(name));
        if (!type)
            fail(QStringLiteral("tipo de campo desconocido '%1'").arg(typeName.toString()));
        int width = 0;
        if (a.hasAttribute(QLatin1String("WIDTH"))) {
            bool ok = false;
            width = a.value(QLatin1String("WIDTH")).toInt(&ok);
            if (!ok || width < 0 || width > MaxWidth)
                fail(QStringLiteral("ancho no válido en el campo '%1'").arg(name));
        }
        // Back from packet units to characters, the reverse of the doubling in SaveToXml.
        if (*type == ftWideString)
            width /= 2;
        int target = -1;
        if (createFields) {
            const bool required = a.value(QLatin1String("required"))
                                      .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            // Only text types other than memos take their size from WIDTH; the others are created
            // with 0.
            const int size =
                IsTextType(*type) && *type != ftMemo && *type != ftWideMemo ? width : 0;
            // AddField compares names without case, so a packet that creates the fields cannot
            // have two names differing only in case.
            target = dataSet.AddField(name, *type, size, required)->Index();
        } else if (const TField *f = dataSet.FindField(name)) {
            target = f->Index();
        }
        byName.insert(name, int(columns.size()));
        columns.push_back({name, *type, target});
        // Moves to the end tag of FIELD, so that the loop's next() finds either another FIELD or
        // the end of FIELDS.
        skipElement();
    }
    if (r.name() != QLatin1String("FIELDS"))
        fail(QStringLiteral("FIELDS mal cerrado"));
    // Every dataset field needs a column that feeds it. When the fields were just created from the
    // packet this holds by itself.
    for (const TField *f : dataSet.Fields()) {
        bool present = false;
        for (const Column &c : columns)
            present = present || c.target == f->Index();
        if (!present)
            fail(QStringLiteral("falta el campo '%1'").arg(f->FieldName()));
    }
    // PARAMS and any further metadata are not used.
    while (next() == QXmlStreamReader::StartElement)
        skipElement();
    if (r.name() != QLatin1String("METADATA"))
        fail(QStringLiteral("METADATA mal cerrado"));

    expectStart("ROWDATA");
    // Fixed from here on, since the rows add no fields. AppendLoadedRecord insists on this number
    // of values.
    const size_t fieldCount = size_t(dataSet.FieldCount());
    while (next() == QXmlStreamReader::StartElement) {
        if (r.name() != QLatin1String("ROW"))
            fail(QStringLiteral("elemento inesperado %1 en ROWDATA").arg(r.name().toString()));
        std::vector<Variant> values(fieldCount, Variant::Null());
        for (const QXmlStreamAttribute &attr : r.attributes()) {
            const QString name = attr.name().toString();
            const auto it = byName.constFind(name);
            if (it == byName.constEnd()) {
                // RowState is ignored only if no column bears that name; a declared column called
                // RowState is found first and read as data.
                if (name == QLatin1String("RowState"))
                    continue;
                fail(QStringLiteral("columna desconocida '%1' en la línea %2")
                         .arg(name)
                         .arg(r.lineNumber()));
            }
            const Column &c = columns[size_t(*it)];
            // Columns the dataset does not use are not parsed, so a malformed value in one of them
            // goes unnoticed.
            if (c.target >= 0)
                values[size_t(c.target)] = readValue(c.type, attr.value(), c.name);
        }
        if (next() != QXmlStreamReader::EndElement) // nested data sets are not supported
            fail(QStringLiteral("ROW con contenido en la línea %1").arg(r.lineNumber()));
        // Converts each value to its field's own type and may throw; LoadFromXml then removes the
        // rows already added.
        dataSet.AppendLoadedRecord(std::move(values));
    }
    if (r.name() != QLatin1String("ROWDATA"))
        fail(QStringLiteral("ROWDATA mal cerrado"));
    if (next() != QXmlStreamReader::EndElement) // DATAPACKET
        fail(QStringLiteral("contenido inesperado tras ROWDATA"));
    if (next() != QXmlStreamReader::EndDocument)
        fail(QStringLiteral("contenido inesperado tras DATAPACKET"));
}

} // namespace

void LoadFromXml(TDataSet &dataSet, const QString &xml)
{
    // Close comes before the field count is taken because it can drop fields that came from an
    // earlier packet. Such a dataset then counts as having none and takes its fields from the new
    // packet.
    dataSet.Close();
    dataSet.ClearRecords();
    const bool createFields = dataSet.FieldCount() == 0;
    QXmlStreamReader reader(xml);
    try {
        readPacket(reader, dataSet, createFields);
        // The records are already in place, so InternalOpen must not run.
        dataSet.Activate(false);
    } catch (const rtl::Exception &e) {
        // Allowed because neither readPacket nor a failed Activate leaves the dataset active.
        dataSet.ClearRecords();
        // Only fields made by this call are removed; declared ones stay for the next attempt.
        if (createFields)
            dataSet.ClearFields();
        // A value a declared field cannot take is a fault of the packet too.
        if (e.Message().startsWith(faultPrefix()))
            throw;
        // Errors raised outside fail(), for example by AddField or a field's conversion, get the
        // packet prefix here and leave as EDatabaseError.
        fail(e.Message());
    }
    // Activate saw the fields already present and did not mark them itself. With the flag set,
    // Close will drop them along with their records.
    dataSet.m_defaultFields = createFields;
}

} // namespace data
