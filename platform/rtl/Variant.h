#pragma once

#include "DateTime.h"
#include "FormatSettings.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <variant>

namespace rtl {

// The runtime's tagged value. Not QVariant: the conversions follow the
// original runtime (empty reads as 0 and "", null converts to nothing, True
// is the number -1, texts read as numbers and dates under the regional
// settings) and comparisons are numeric across integer widths.
enum class VarType
{
    Empty,
    Null,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Single,
    Double,
    Currency, // fixed point, 4 decimals, held as value x 10000 in 64 bits
    Date,
    Boolean,
    String,
    Array // one-dimensional, indexed from 0
};

class Variant
{
public:
    Variant() = default; // empty (unassigned)
    Variant(bool v);
    Variant(int8_t v);
    Variant(int16_t v);
    Variant(int32_t v);
    Variant(long v); // int64_t on this platform
    Variant(long long v);
    Variant(uint8_t v);
    Variant(uint16_t v);
    Variant(uint32_t v);
    Variant(unsigned long v);
    Variant(unsigned long long v);
    Variant(float v);
    Variant(double v);
    Variant(long double v); // held as a double
    Variant(const QString &v);
    Variant(const char *v); // UTF-8 text, never a Boolean
    Variant(const QList<Variant> &elements); // an array

    static Variant Null();
    static Variant FromDate(TDateTime v);
    static Variant FromCurrency(int64_t scaledBy10000);
    // An array of n empty elements.
    static Variant Array(qsizetype n);

    VarType Type() const { return m_type; }
    bool IsEmpty() const { return m_type == VarType::Empty; }
    bool IsNull() const { return m_type == VarType::Null; }
    bool IsArray() const { return m_type == VarType::Array; }
    bool IsNumeric() const; // integer, floating, currency kinds (not Date/Boolean)
    bool IsText() const { return m_type == VarType::String; }

    // Conversions. Null, an array, or a text that does not read under the
    // regional settings fails with EVariantError; a value outside the target
    // range fails with EVariantError too (overflow).
    double ToDouble(const FormatSettings &fs = FormatSettings::Current()) const;
    long double ToExtended(const FormatSettings &fs = FormatSettings::Current()) const;
    int32_t ToInt32(const FormatSettings &fs = FormatSettings::Current()) const;
    int64_t ToInt64(const FormatSettings &fs = FormatSettings::Current()) const;
    bool ToBool(const FormatSettings &fs = FormatSettings::Current()) const;
    // Numbers as day counts; a text that reads as a date, or a date and time.
    TDateTime ToDate(const FormatSettings &fs = FormatSettings::Current()) const;
    // Empty gives ""; numbers in the general form; dates as the short date
    // (plus long time when not midnight); Booleans as "True"/"False".
    QString ToString(const FormatSettings &fs = FormatSettings::Current()) const;

    // Array access: fails with EVariantError when not an array and with
    // EIndexError for an index outside 0..length-1.
    qsizetype ArrayLength() const;
    const Variant &operator[](qsizetype i) const;
    Variant &operator[](qsizetype i);
    const QList<Variant> &Elements() const;

    // Raw payload access for code that switches on Type().
    int64_t RawInt() const;      // signed integer kinds, Boolean (0/-1)
    uint64_t RawUInt() const;    // unsigned kinds
    double RawDouble() const;    // Single, Double, Date
    int64_t RawCurrency() const; // Currency, scaled by 10000
    const QString &RawString() const;

private:
    VarType m_type = VarType::Empty;
    std::variant<std::monostate, int64_t, uint64_t, double, QString,
                 std::shared_ptr<QList<Variant>>>
        m_value;
};

// Comparison as the runtime does it: numbers (and dates, currency,
// Booleans) by value whatever their width; texts exactly, character by
// character; a text against a number converts the text to a number. Null
// equals only null and orders before everything; empty orders as 0 / "".
// Raises EVariantError for arrays and for a text that does not read as a
// number when compared with one.
int VarCompare(const Variant &a, const Variant &b);
inline bool operator==(const Variant &a, const Variant &b) { return VarCompare(a, b) == 0; }
inline bool operator<(const Variant &a, const Variant &b) { return VarCompare(a, b) < 0; }
inline bool operator>(const Variant &a, const Variant &b) { return VarCompare(a, b) > 0; }
inline bool operator<=(const Variant &a, const Variant &b) { return VarCompare(a, b) <= 0; }
inline bool operator>=(const Variant &a, const Variant &b) { return VarCompare(a, b) >= 0; }

// The runtime's name of a kind, as conversion errors show it ("Null", "String").
QString VarTypeName(VarType t);

} // namespace rtl
