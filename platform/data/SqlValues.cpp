/*
 * Converts values between the runtime's variants and Qt SQL's QVariant in both directions, keeping
 * no state between calls. Outbound, ToSqlValue chooses by the variant's own type and writes
 * date-times as zone-free text through DigitText. Inbound, FromSqlValue chooses by the field's
 * type, or by the fetched type when the field's is unknown. Date fields pass through DateFromSql,
 * which hands texts to ParseDateTimeText; that parser accepts the layouts that the text functions
 * here produce.
 */
#include "platform/data/SqlValues.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QRegularExpression>

namespace data {

using rtl::Variant;
using rtl::VarType;

namespace {

// "yyyy-mm-dd", "hh:nn:ss.zzz" and their joins, each number in at least
// its width of digits, zeros in front.
class DigitText
{
public:
    // Does not check the bound, so one object is meant for a single date, time or date-time:
    // "2024-03-05T10:20:30.125" takes 23 of the 48 places.
    void Put(char16_t c) { m_buf[m_size++] = c; }
    // Collects the digits from the last to the first, pads, then writes them out reversed: 5 at
    // width 3 gives "005". The width is a minimum, so a longer number is written whole. The
    // scratch array limits a value to eight digits.
    void Digits(unsigned value, int width)
    {
        char16_t digits[8];
        int n = 0;
        // The body runs at least once, so that 0 still yields a digit.
        do {
            digits[n++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = n; i < width; ++i)
            Put(u'0');
        while (n > 0)
            Put(digits[--n]);
    }
    void Date(const rtl::DecodedDateTime &d)
    {
        Digits(d.year, 4);
        Put(u'-');
        Digits(d.month, 2);
        Put(u'-');
        Digits(d.day, 2);
    }
    void Time(const rtl::DecodedDateTime &d)
    {
        Digits(d.hour, 2);
        Put(u':');
        Digits(d.minute, 2);
        Put(u':');
        Digits(d.second, 2);
        Put(u'.');
        Digits(d.msec, 3);
    }
    // The QString copies the characters, so it outlives this object's buffer.
    QString Text() const { return QString(reinterpret_cast<const QChar *>(m_buf), m_size); }

private:
    char16_t m_buf[48]; // seven numbers of up to five digits and six marks
    int m_size = 0;
};

// "2024-03-05", "2024-03-05 10:20:30", "2024-03-05T10:20:30.125", "10:20:30".
bool ParseDateTimeText(const QString &text, rtl::TDateTime &out)
{
    // Groups 1 to 3 are the date and 4 to 7 the time. Both halves are optional in the pattern, so
    // a blank text matches too; the test below it turns that away by asking for a year or an hour.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return false;
    // A missing half stays 0: a date alone means midnight, a time alone has day 0. On failure the
    // caller's value is left untouched.
    rtl::TDateTime date = 0;
    rtl::TDateTime time = 0;
    if (m.capturedLength(1) > 0 && !rtl::TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(),
                                                       m.captured(3).toInt(), date))
        return false;
    if (m.capturedLength(4) > 0) {
        // Padding and cutting to three digits gives milliseconds without rounding: ".5" becomes
        // "500", ".1289" becomes "128", and no fraction becomes "000". Missing seconds are an
        // empty capture, which toInt reads as 0.
        const QString frac = (m.captured(7) + QStringLiteral("000")).left(3);
        if (!rtl::TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                frac.toInt(), time))
            return false;
    }
    out = rtl::ComposeDateTime(date, time);
    return true;
}

// Goes by what the driver delivered, not by the declared field type, because the same column kind
// can arrive as a Qt date type, a number or a text. NULL is handled by FromSqlValue before this is
// called.
Variant DateFromSql(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return Variant::FromDate(FromQDateTime(value.toDateTime()));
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
        // The number is taken as the date-time count itself, with no change of epoch or unit.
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

} // namespace

QString SqlDateText(rtl::TDateTime value)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    DigitText text;
    text.Date(d);
    return text.Text();
}

QString SqlTimeText(rtl::TDateTime value)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    DigitText text;
    text.Time(d);
    return text.Text();
}

QString SqlDateTimeText(rtl::TDateTime value)
{
    // Written straight into one buffer: a batch of rows binds two of these
    // per row.
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    DigitText text;
    text.Date(d);
    text.Put(u'T');
    text.Time(d);
    return text.Text();
}

QString SqlDateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime ToQDateTime(rtl::TDateTime value)
{
    const rtl::DecodedDateTime d = rtl::DecodeDateTime(value);
    // Built without a zone argument, so Qt takes the date and time as local time.
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.msec));
}

rtl::TDateTime FromQDateTime(const QDateTime &value)
{
    // Both parts are read in the value's own zone and nothing is converted: 12:00 UTC gives 12:00,
    // also where local time differs.
    const QDate date = value.date();
    const QTime time = value.time();
    return rtl::ComposeDateTime(
        rtl::EncodeDate(date.year(), date.month(), date.day()),
        rtl::EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
}

QVariant ToSqlValue(const Variant &value, IntegerBinding integers)
{
    const bool wide = integers == IntegerBinding::Wide;
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        // An invalid QVariant is what Qt SQL binds as NULL.
        return QVariant();
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
        return wide ? QVariant(qlonglong(value.RawInt())) : QVariant(int(value.RawInt()));
    case VarType::Int64:
        return QVariant(qlonglong(value.RawInt()));
    case VarType::UInt8:
    case VarType::UInt16:
        // The largest 16-bit unsigned value, 65535, fits an int, so the narrow binding loses
        // nothing here.
        return wide ? QVariant(qulonglong(value.RawUInt())) : QVariant(int(value.RawUInt()));
    case VarType::UInt32:
    case VarType::UInt64:
        // In the narrow binding the 32-bit value 4294967295 keeps its amount as a qlonglong, while
        // the 64-bit value 18446744073709551615 binds as -1.
        return wide ? QVariant(qulonglong(value.RawUInt())) : QVariant(qlonglong(value.RawUInt()));
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return QVariant(value.ToDouble());
    case VarType::Date:
        return QVariant(SqlDateTimeText(value.RawDouble()));
    case VarType::Boolean:
        return QVariant(value.RawInt() != 0);
    case VarType::String:
        return QVariant(value.RawString());
    case VarType::Array:
        break;
    }
    throw rtl::EDatabaseError(
        QStringLiteral("Un arreglo no se puede enviar como valor de un parámetro"));
}

Variant FromSqlValue(const QVariant &value, TFieldType type)
{
    // Tested before the type, since the conversions below would turn a NULL into 0, false or an
    // empty text.
    if (value.isNull())
        return Variant::Null();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftShortint:
    case ftByte:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
        return Variant(static_cast<long long>(value.toLongLong()));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftSingle:
    case ftFMTBcd:
        return Variant(value.toDouble());
    case ftBoolean:
        return Variant(value.toBool());
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return DateFromSql(value);
    case ftBlob:
        // Latin-1 maps each byte to the character of the same code, so byte E9 becomes U+00E9 and
        // the text has as many characters as the blob has bytes. Decoding as UTF-8 would alter
        // arbitrary binary data.
        return Variant(QString::fromLatin1(value.toByteArray()));
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
        return Variant(value.toString());
    case ftUnknown:
        break;
    }
    // Only ftUnknown gets here by its case, so the fetched type is all there is to go by. Dates
    // have no case of their own and come out as Qt's text for them, not as date variants.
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

} // namespace data
