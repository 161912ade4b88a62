/*
 * Implements the tagged value: a kind plus a payload held in one of a few wide slots (signed,
 * unsigned, double, text or shared array). Constructors widen their argument into a slot, and the
 * kind decides how the slot is read back. Floating conversions and the default branches of the
 * others go through ToExtended, while integer conversions share one template with range checks.
 * Comparison first settles null, text and exact currency cases and falls back to extended numbers
 * for the rest. Kind and slot must stay in step, because std::get throws on the wrong slot.
 */
#include "Variant.h"

#include "DateTimeFormat.h"
#include "Exception.h"
#include "NumberFormat.h"
#include "NumberReading.h"
#include "Strings.h"

#include <cmath>
#include <limits>
#include <utility>

namespace rtl {

namespace {

// Being noreturn, this and overflow() can end a switch case without a break or a return value.
[[noreturn]] void cannotConvert(VarType from, const char *to)
{
    throw EVariantError(
        QStringLiteral("No se pudo convertir una variante de tipo (%1) al tipo (%2)")
            .arg(VarTypeName(from), QLatin1String(to)));
}

[[noreturn]] void overflow(VarType from, const char *to)
{
    throw EVariantError(
        QStringLiteral("Desbordamiento al convertir una variante de tipo (%1) al tipo (%2)")
            .arg(VarTypeName(from), QLatin1String(to)));
}

// Tells which kinds keep a plain number in the int64_t slot. Boolean belongs here as 0 or -1;
// Currency uses the same slot but is left out because its number is scaled.
bool isSigned(VarType t)
{
    return t == VarType::Int8 || t == VarType::Int16 || t == VarType::Int32 ||
           t == VarType::Int64 || t == VarType::Boolean;
}

bool isUnsigned(VarType t)
{
    return t == VarType::UInt8 || t == VarType::UInt16 || t == VarType::UInt32 ||
           t == VarType::UInt64;
}

// The kinds whose payload is the double slot; a Single is widened when it is stored.
bool isFloating(VarType t)
{
    return t == VarType::Single || t == VarType::Double || t == VarType::Date;
}

// Nearest whole number, halves to the even neighbour, whatever the FPU's
// rounding mode.
long double roundHalfEven(long double x)
{
    const long double lower = std::floor(x);
    const long double diff = x - lower; // exact for binary floating values
    if (diff > 0.5L)
        return lower + 1;
    if (diff < 0.5L)
        return lower;
    // A tie goes to the even neighbour: 2.5 has lower 2 and stays 2, 3.5 has lower 3 and becomes
    // 4, and -2.5 has lower -3 and becomes -2.
    return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

// Currency (value x 10000) to a whole number, halves to even.
int64_t currencyToInteger(int64_t scaled)
{
    // C++ division truncates toward zero, so a negative remainder is moved up to 0..9999 first.
    // For -2.5, scaled -25000 gives q -2 and r -5000, then q -3 and r 5000; q is odd, so the
    // result is -2.
    int64_t q = scaled / 10000, r = scaled % 10000;
    if (r < 0) { // floor division
        --q;
        r += 10000;
    }
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    return q;
}

// Exact decimal text of a currency value: up to four decimals, trailing
// zeros dropped.
QString currencyToString(int64_t scaled, const FormatSettings &fs)
{
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude does not
    // fit the signed type.
    const uint64_t magnitude = negative ? 0 - uint64_t(scaled) : uint64_t(scaled);
    QString text = QString::number(magnitude / 10000);
    // The remainder is padded to four digits so that its leading zeros count: 10500 gives "1" and
    // "0500", which is cut to "05". A whole amount loses all four digits and then gets no
    // separator.
    QString decimals = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    if (!decimals.isEmpty())
        text += fs.DecimalSeparator + decimals;
    return negative ? u'-' + text : text;
}

// Whole numbers of any width into a narrower signed type.
template <typename T> T checkedInteger(int64_t v, VarType from, const char *to)
{
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        overflow(from, to);
    return T(v);
}

// An unsigned source cannot be below the range, so one bound is enough. Comparing as uint64_t
// keeps large values from turning negative.
template <typename T> T checkedInteger(uint64_t v, VarType from, const char *to)
{
    if (v > uint64_t(std::numeric_limits<T>::max()))
        overflow(from, to);
    return T(v);
}

template <typename T> T checkedFromFloat(long double x, VarType from, const char *to)
{
    using L = std::numeric_limits<T>;
    // NaN compares false with both bounds below and would slip through to an undefined cast.
    if (std::isnan(x))
        overflow(from, to);
    // Rounding comes before the range test, so for 32 bits 2147483647.4 is accepted, while
    // 2147483647.5 rounds to 2147483648 and overflows. Infinities stay infinite through the
    // rounding and overflow too.
    const long double r = roundHalfEven(x);
    // -2^(bits-1) <= r < 2^(bits-1), both bounds exact in extended.
    if (r < (long double)L::min() || r >= -(long double)L::min())
        overflow(from, to);
    return T(r);
}

int sign(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b)) // NaN after every number, equal to itself
        return std::isnan(a) - std::isnan(b);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// True is stored as -1, so numeric conversions and comparisons see -1 and not 1.
Variant::Variant(bool v) : m_type(VarType::Boolean), m_value(int64_t(v ? -1 : 0)) {}
Variant::Variant(int8_t v) : m_type(VarType::Int8), m_value(int64_t(v)) {}
Variant::Variant(int16_t v) : m_type(VarType::Int16), m_value(int64_t(v)) {}
Variant::Variant(int32_t v) : m_type(VarType::Int32), m_value(int64_t(v)) {}
Variant::Variant(long v) : m_type(VarType::Int64), m_value(int64_t(v)) {}
Variant::Variant(long long v) : m_type(VarType::Int64), m_value(int64_t(v)) {}
Variant::Variant(uint8_t v) : m_type(VarType::UInt8), m_value(uint64_t(v)) {}
Variant::Variant(uint16_t v) : m_type(VarType::UInt16), m_value(uint64_t(v)) {}
Variant::Variant(uint32_t v) : m_type(VarType::UInt32), m_value(uint64_t(v)) {}
Variant::Variant(unsigned long v) : m_type(VarType::UInt64), m_value(uint64_t(v)) {}
Variant::Variant(unsigned long long v) : m_type(VarType::UInt64), m_value(uint64_t(v)) {}
Variant::Variant(float v) : m_type(VarType::Single), m_value(double(v)) {}
Variant::Variant(double v) : m_type(VarType::Double), m_value(v) {}
Variant::Variant(long double v) : m_type(VarType::Double), m_value(double(v)) {}
Variant::Variant(const QString &v) : m_type(VarType::String), m_value(v) {}
Variant::Variant(const char *v) : m_type(VarType::String), m_value(QString::fromUtf8(v)) {}
// The list is placed behind a shared pointer, which makes copying an array variant cheap; the
// writing operator[] separates the copies when needed.
Variant::Variant(const QList<Variant> &elements)
    : m_type(VarType::Array), m_value(std::make_shared<QList<Variant>>(elements))
{
}

Variant Variant::Null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::FromDate(TDateTime value)
{
    // Builds an ordinary floating variant and then changes the kind; the payload stays in the
    // double slot that Date reads.
    Variant v(value);
    v.m_type = VarType::Date;
    return v;
}

Variant Variant::FromCurrency(int64_t scaledBy10000)
{
    // The scaled number is stored as a signed integer and then relabelled, with no multiplication
    // here: 12500 stands for 1.25.
    Variant v(scaledBy10000);
    v.m_type = VarType::Currency;
    return v;
}

Variant Variant::Array(qsizetype n)
{
    if (n < 0)
        throw EVariantError(QStringLiteral("Límites de matriz no válidos (%1 elementos)").arg(n));
    return Variant(QList<Variant>(n));
}

bool Variant::IsNumeric() const
{
    return (isSigned(m_type) && m_type != VarType::Boolean) || isUnsigned(m_type) ||
           m_type == VarType::Single || m_type == VarType::Double || m_type == VarType::Currency;
}

long double Variant::ToExtended(const FormatSettings &fs) const
{
    switch (m_type) {
    case VarType::Empty:
        return 0;
    case VarType::Currency:
        return (long double)std::get<int64_t>(m_value) / 10000.0L;
    case VarType::String: {
        long double v;
        if (!TryStrToFloat(std::get<QString>(m_value), v, fs))
            cannotConvert(m_type, "Double");
        return v;
    }
    case VarType::Null:
    case VarType::Array:
        cannotConvert(m_type, "Double");
    default:
        break;
    }
    if (isSigned(m_type))
        return (long double)std::get<int64_t>(m_value);
    if (isUnsigned(m_type))
        return (long double)std::get<uint64_t>(m_value);
    return std::get<double>(m_value);
}

double Variant::ToDouble(const FormatSettings &fs) const
{
    const long double v = ToExtended(fs);
    // Only a finite value too large for a double is an overflow; infinities and NaN pass through
    // as they are.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max())
        overflow(m_type, "Double");
    return double(v);
}

namespace {

// Both integer conversions: a text reads as an integer first (so that
// hexadecimal works and 64-bit values stay exact), then as a decimal number
// that is rounded.
template <typename T> T toInteger(const Variant &v, const FormatSettings &fs, const char *to)
{
    const VarType type = v.Type();
    switch (type) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
    case VarType::Array:
        cannotConvert(type, to);
    case VarType::Currency:
        return checkedInteger<T>(currencyToInteger(v.RawCurrency()), type, to);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return checkedFromFloat<T>(v.RawDouble(), type, to);
    case VarType::String: {
        // A hexadecimal text is a 32-bit pattern for a 32-bit target.
        int32_t i32;
        // The size test keeps the 32-bit reading away from the Int64 target, where a hexadecimal
        // pattern with the top bit set must not turn negative.
        if (sizeof(T) == 4 && TryStrToInt(v.RawString(), i32))
            return T(i32);
        int64_t i;
        // A text that fits 64 bits but not the target ends here as an overflow, not as a failed
        // conversion.
        if (TryStrToInt64(v.RawString(), i))
            return checkedInteger<T>(i, type, to);
        long double x;
        if (!TryStrToFloat(v.RawString(), x, fs))
            cannotConvert(type, to);
        // With a point as decimal separator, "2.5" fails as an integer, reads as 2.5 and is
        // rounded to 2.
        return checkedFromFloat<T>(x, type, to);
    }
    default:
        break;
    }
    // The plain integer kinds and Boolean remain. They are split by slot, since the raw accessors
    // refuse the other one, and True converts to -1.
    if (isUnsigned(type))
        return checkedInteger<T>(v.RawUInt(), type, to);
    return checkedInteger<T>(v.RawInt(), type, to);
}

} // namespace

int32_t Variant::ToInt32(const FormatSettings &fs) const
{
    return toInteger<int32_t>(*this, fs, "Integer");
}

int64_t Variant::ToInt64(const FormatSettings &fs) const
{
    return toInteger<int64_t>(*this, fs, "Int64");
}

// The words True and False are tried before numbers, in any case and with surrounding blanks
// ignored. Any other text must read as a number, and nonzero counts as true.
bool Variant::ToBool(const FormatSettings &fs) const
{
    switch (m_type) {
    case VarType::Empty:
        return false;
    case VarType::Null:
    case VarType::Array:
        cannotConvert(m_type, "Boolean");
    case VarType::String: {
        const QString t = Trim(std::get<QString>(m_value));
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        long double v;
        if (!TryStrToFloat(t, v, fs))
            cannotConvert(m_type, "Boolean");
        return v != 0;
    }
    default:
        return ToExtended(fs) != 0;
    }
}

TDateTime Variant::ToDate(const FormatSettings &fs) const
{
    switch (m_type) {
    case VarType::Null:
    case VarType::Array:
        cannotConvert(m_type, "Date");
    case VarType::String: {
        TDateTime d;
        if (!TryStrToDateTime(std::get<QString>(m_value), d, fs))
            cannotConvert(m_type, "Date");
        return d;
    }
    default: {
        // Empty, Boolean, Currency and integer kinds arrive as plain day counts, so an empty
        // variant gives day 0.
        const long double v = ToExtended(fs);
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max())
            overflow(m_type, "Date");
        return double(v);
    }
    }
}

QString Variant::ToString(const FormatSettings &fs) const
{
    switch (m_type) {
    case VarType::Empty:
        return QString();
    case VarType::Null:
    case VarType::Array:
        cannotConvert(m_type, "String");
    case VarType::Boolean:
        return std::get<int64_t>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::String:
        return std::get<QString>(m_value);
    case VarType::Currency:
        return currencyToString(std::get<int64_t>(m_value), fs);
    case VarType::Single:
        return FloatToStrGeneral(std::get<double>(m_value), fs, 7);
    case VarType::Double:
        return FloatToStrGeneral(std::get<double>(m_value), fs);
    case VarType::Date:
        return FormatDateTime(QStringLiteral("c"), std::get<double>(m_value), fs);
    default:
        break;
    }
    // Boolean and Currency have returned above, so the number in the signed slot can be printed as
    // it stands.
    if (isSigned(m_type))
        return QString::number(std::get<int64_t>(m_value));
    return QString::number(std::get<uint64_t>(m_value));
}

qsizetype Variant::ArrayLength() const
{
    return Elements().size();
}

// Gives a reference into the shared list, not a copy. It stays valid while some variant holds that
// list, so do not keep it across an assignment to the variant. The length and index accessors rely
// on the kind check made here.
const QList<Variant> &Variant::Elements() const
{
    if (m_type != VarType::Array)
        throw EVariantError(
            QStringLiteral("La variante de tipo (%1) no es una matriz").arg(VarTypeName(m_type)));
    return *std::get<std::shared_ptr<QList<Variant>>>(m_value);
}

const Variant &Variant::operator[](qsizetype i) const
{
    const QList<Variant> &elements = Elements();
    // An empty array rejects every index, and its message then shows the range as 0..-1.
    if (i < 0 || i >= elements.size())
        throw EIndexError(QStringLiteral("Índice de matriz fuera de los límites: %1 (0..%2)")
                              .arg(i)
                              .arg(elements.size() - 1));
    return elements[i];
}

Variant &Variant::operator[](qsizetype i)
{
    (void)std::as_const(*this)[i]; // checks kind and bounds
    // Copies share their elements until one of them is written through.
    auto &list = std::get<std::shared_ptr<QList<Variant>>>(m_value);
    // After b = a, writing b[0] finds two owners, so b gets its own list and a keeps its elements.
    // Take the reference again after copying a variant, because an older one points into the list
    // that both then share.
    if (list.use_count() > 1)
        list = std::make_shared<QList<Variant>>(*list);
    return (*list)[i];
}

// The raw accessors convert nothing and raise EVariantError for a kind outside their group.
// Currency is refused here although it shares the slot, so that a scaled number is not mistaken
// for a plain one.
int64_t Variant::RawInt() const
{
    if (!isSigned(m_type))
        cannotConvert(m_type, "Int64");
    return std::get<int64_t>(m_value);
}

uint64_t Variant::RawUInt() const
{
    if (!isUnsigned(m_type))
        cannotConvert(m_type, "UInt64");
    return std::get<uint64_t>(m_value);
}

double Variant::RawDouble() const
{
    if (!isFloating(m_type))
        cannotConvert(m_type, "Double");
    return std::get<double>(m_value);
}

int64_t Variant::RawCurrency() const
{
    if (m_type != VarType::Currency)
        cannotConvert(m_type, "Currency");
    return std::get<int64_t>(m_value);
}

const QString &Variant::RawString() const
{
    if (m_type != VarType::String)
        cannotConvert(m_type, "String");
    return std::get<QString>(m_value);
}

// Returns -1, 0 or 1. The order of the steps matters: arrays and nulls must leave first because
// the conversions further down would raise for them, and two texts must be compared before
// anything tries to read them as numbers.
int VarCompare(const Variant &a, const Variant &b)
{
    const VarType ta = a.Type(), tb = b.Type();
    if (ta == VarType::Array || tb == VarType::Array)
        throw EVariantError(
            QStringLiteral("No se pudo comparar una variante de tipo (%1) con una de tipo (%2)")
                .arg(VarTypeName(ta), VarTypeName(tb)));
    // A null on the left alone gives 0 - 1 = -1, on the right alone 1 - 0 = 1, and two nulls give
    // 0.
    if (ta == VarType::Null || tb == VarType::Null)
        return int(tb == VarType::Null) - int(ta == VarType::Null);

    // Empty counts as text here, so it equals "" and another empty. Against a number it is not
    // caught by this branch and reads as 0.
    const bool textA = ta == VarType::String || ta == VarType::Empty;
    const bool textB = tb == VarType::String || tb == VarType::Empty;
    if (textA && textB) {
        const int c = QString::compare(a.ToString(), b.ToString(), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

    // Currency against currency or a whole number stays exact.
    const auto whole = [](const Variant &v, __int128 &scaled) {
        // Puts the value on the currency scale, or returns false for floating, date and text
        // kinds. The 128-bit type is needed because a 64-bit integer times 10000 can exceed 64
        // bits.
        const VarType t = v.Type();
        if (t == VarType::Currency)
            scaled = v.RawCurrency();
        else if (isSigned(t))
            scaled = (__int128)v.RawInt() * 10000;
        else if (isUnsigned(t))
            scaled = (__int128)v.RawUInt() * 10000;
        else if (t == VarType::Empty)
            scaled = 0;
        else
            return false;
        return true;
    };
    __int128 sa, sb;
    // Currency 1.5 against the integer 1 compares 15000 with 10000 and gives 1. If either side has
    // no exact scaled form, the comparison goes on in extended precision.
    if ((ta == VarType::Currency || tb == VarType::Currency) && whole(a, sa) && whole(b, sb))
        return sa < sb ? -1 : sa > sb ? 1 : 0;

    // A text against a date may also read as a date.
    const auto number = [](const Variant &v, VarType other) -> long double {
        if (v.Type() != VarType::String)
            return v.ToExtended();
        long double x;
        // The number reading has priority, so the date reading is tried only for a text that is
        // not a number and faces a Date.
        if (TryStrToFloat(v.RawString(), x, FormatSettings::Current()))
            return x;
        TDateTime d;
        if (other == VarType::Date && TryStrToDateTime(v.RawString(), d))
            return d;
        return v.ToExtended(); // raises the conversion error
    };
    // Each side is told the other's kind, so the date rule works whichever side holds the text.
    return sign(number(a, tb), number(b, ta));
}

QString VarTypeName(VarType t)
{
    switch (t) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Int8:
        return QStringLiteral("ShortInt");
    case VarType::Int16:
        return QStringLiteral("Smallint");
    case VarType::Int32:
        return QStringLiteral("Integer");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::UInt8:
        return QStringLiteral("Byte");
    case VarType::UInt16:
        return QStringLiteral("Word");
    case VarType::UInt32:
        return QStringLiteral("LongWord");
    case VarType::UInt64:
        return QStringLiteral("UInt64");
    case VarType::Single:
        return QStringLiteral("Single");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new kind lacks a name.
    return QStringLiteral("Unknown");
}

} // namespace rtl
