/*
 * Converts values to a field's type and gives typed access to the current record. A TField stores
 * no value of its own: reads ask the dataset for the value at m_index, and writes pass through
 * SetValue, which checks read-only, converts and hands the result to the dataset. Convert is also
 * what Locate uses for its keys, so a change to its result types affects searching as well.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <limits>

namespace data {

using rtl::Variant;

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enum's numeric value, so the order here must follow TFieldType. A value
    // outside the table reads as ftUnknown.
    static const char *const names[] = {
        "ftUnknown",    "ftString",   "ftSmallint", "ftInteger",   "ftWord",
        "ftBoolean",    "ftFloat",    "ftCurrency", "ftBCD",       "ftDate",
        "ftTime",       "ftDateTime", "ftBlob",     "ftMemo",      "ftFixedChar",
        "ftWideString", "ftLargeint", "ftShortint", "ftByte",      "ftLongWord",
        "ftSingle",     "ftWideMemo", "ftFMTBcd",   "ftTimeStamp", "ftAutoInc"};
    const int i = int(type);
    if (i < 0 || i >= int(std::size(names)))
        return QStringLiteral("ftUnknown");
    return QLatin1String(names[i]);
}

bool IsTextType(TFieldType type)
{
    // ftBlob is not a text type here, although Convert stores it as text; Locate's options
    // therefore do not apply to it, and SetAsString tests for it separately.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

TField::TField(TDataSet *dataSet, int index, const QString &fieldName, TFieldType dataType,
               int size, bool required)
    : m_dataSet(dataSet), m_index(index), m_fieldName(fieldName), m_dataType(dataType),
      m_size(size), m_required(required)
{
    if (dataType == ftAutoInc)
        MakeAutoIncrement();
}

void TField::MakeAutoIncrement(int64_t seed, int64_t step)
{
    // Read-only makes SetValue refuse the field, so its values must reach the record by another
    // path. Dropping pfInUpdate goes with that; MakeOrdinary restores both but leaves the seed and
    // step as they are.
    m_autoGenerate = arAutoInc;
    m_autoIncSeed = seed;
    m_autoIncStep = step;
    m_readOnly = true;
    m_providerFlags.setFlag(pfInUpdate, false);
}

void TField::MakeOrdinary()
{
    m_autoGenerate = arNone;
    m_readOnly = false;
    m_providerFlags.setFlag(pfInUpdate, true);
}

namespace {

template <typename T> Variant ranged(const TField &f, int64_t v)
{
    using L = std::numeric_limits<T>;
    // Compares in 64 bits before narrowing, so 300 for an ftByte field raises instead of wrapping
    // to 44. T must be narrower than 64 bits unsigned, whose maximum does not fit in int64_t; the
    // callers go up to 32 bits.
    if (v < int64_t(L::min()) || v > int64_t(L::max()))
        throw rtl::EDatabaseError(
            QStringLiteral("'%1' no es un valor válido para el campo '%2'. El rango permitido es "
                           "de %3 a %4")
                .arg(v)
                .arg(f.FieldName())
                .arg(int64_t(L::min()))
                .arg(int64_t(L::max())));
    return Variant(T(v));
}

} // namespace

Variant TField::Convert(const Variant &value) const
{
    // Null is accepted for each type, required fields included, and an Empty variant is turned
    // into Null.
    if (value.IsNull() || value.IsEmpty())
        return Variant::Null();
    switch (m_dataType) {
    case ftUnknown:
        return value;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftBlob:
        return value.IsText() ? value : Variant(value.ToString());
    case ftShortint:
        return ranged<int8_t>(*this, value.ToInt64());
    case ftByte:
        return ranged<uint8_t>(*this, value.ToInt64());
    case ftSmallint:
        return ranged<int16_t>(*this, value.ToInt64());
    case ftWord:
        return ranged<uint16_t>(*this, value.ToInt64());
    case ftInteger:
    case ftAutoInc:
        return ranged<int32_t>(*this, value.ToInt64());
    case ftLongWord:
        return ranged<uint32_t>(*this, value.ToInt64());
    case ftLargeint:
        return Variant(value.ToInt64());
    case ftBoolean:
        return Variant(value.ToBool());
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
        return Variant(value.ToDouble());
    case ftSingle: {
        // A double beyond the single range has no single to become.
        const double d = value.ToDouble();
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            throw rtl::EDatabaseError(QStringLiteral("'%1' no es un valor válido para el campo "
                                                     "'%2'")
                                          .arg(value.ToString(), m_fieldName));
        return Variant(float(d));
    }
    case ftBCD: {
        // A currency value is returned as it is, with no trip through floating point and no
        // rounding.
        if (value.Type() == rtl::VarType::Currency)
            return value;
        // Both limits are exact in extended precision; NaN fails too.
        const long double scaled = std::nearbyint(value.ToExtended() * 10000.0L);
        if (!(scaled >= static_cast<long double>(kBcdMinScaled) &&
              scaled <= static_cast<long double>(kBcdMaxScaled)))
            throw rtl::EDatabaseError(QStringLiteral("'%1' no es un valor válido para el campo "
                                                     "'%2'")
                                          .arg(value.ToString(), m_fieldName));
        return Variant::FromCurrency(int64_t(scaled));
    }
    case ftDate:
        // Drops the time of day: 45000.75 becomes 45000.
        return Variant::FromDate(std::trunc(value.ToDate()));
    case ftTime: {
        const double d = value.ToDate();
        // Keeps only the fraction, without its sign: 45000.75 gives 0.75, and -1.25, a moment
        // before day zero, gives 0.25.
        return Variant::FromDate(std::fabs(d - std::trunc(d)));
    }
    case ftDateTime:
    case ftTimeStamp:
        return Variant::FromDate(value.ToDate());
    }
    return value;
}

Variant TField::Value() const
{
    return m_dataSet->CurrentValue(m_index);
}

bool TField::IsNull() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() || v.IsEmpty();
}

void TField::SetValue(const Variant &value)
{
    if (m_readOnly)
        throw rtl::EDatabaseError(
            QStringLiteral("El campo '%1' no se puede modificar").arg(m_fieldName));
    // Convert runs first, so a value it refuses raises before the dataset is touched.
    m_dataSet->SetFieldValue(m_index, Convert(value));
}

void TField::Clear()
{
    // Goes through SetValue, so a read-only field refuses to be cleared too.
    SetValue(Variant::Null());
}

QString TField::AsString() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() ? QString() : v.ToString();
}

int32_t TField::AsInteger() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    // Null reads as 0, the same as a stored zero; callers that must tell them apart ask IsNull.
    // The other typed getters follow the same pattern with 0.0, false or an empty string.
    return v.IsNull() ? 0 : v.ToInt32();
}

int64_t TField::AsLargeInt() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() ? 0 : v.ToInt64();
}

double TField::AsFloat() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() ? 0.0 : v.ToDouble();
}

rtl::TDateTime TField::AsDateTime() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() ? 0.0 : v.ToDate();
}

bool TField::AsBoolean() const
{
    const Variant &v = m_dataSet->CurrentValue(m_index);
    return v.IsNull() ? false : v.ToBool();
}

void TField::SetAsString(const QString &v)
{
    // Empty text means no value for numbers, dates and booleans, which would otherwise have to
    // parse it. Text and blob fields store the empty string itself, which is not null.
    if (v.isEmpty() && !IsTextType(m_dataType) && m_dataType != ftBlob)
        SetValue(Variant::Null());
    else
        SetValue(Variant(v));
}

void TField::SetAsInteger(int32_t v)
{
    // The field's own type still decides: 70000 on an ftSmallint field raises the range error from
    // Convert.
    SetValue(Variant(v));
}

void TField::SetAsLargeInt(int64_t v)
{
    // int64_t is long on some platforms and long long on others; the cast selects the same Variant
    // constructor on both.
    SetValue(Variant(static_cast<long long>(v)));
}

void TField::SetAsFloat(double v)
{
    SetValue(Variant(v));
}

void TField::SetAsDateTime(rtl::TDateTime v)
{
    SetValue(Variant::FromDate(v));
}

void TField::SetAsBoolean(bool v)
{
    SetValue(Variant(v));
}

} // namespace data
