/*
 * Holds the values bound to a statement and finds the places in its text where they go. ParseSQL
 * scans the text, replaces the markers by ? and can rebuild the list with one untyped parameter
 * per distinct name; callers then fill these through the setters, which also settle the data type.
 * Lookups hand out raw pointers into the list, which stays their owner.
 */
#include "platform/data/Params.h"

#include "platform/rtl/Exception.h"

namespace data {

using rtl::Variant;
using rtl::VarType;

// The value is stored unconverted even when it differs from the declared type. Inference happens
// only while the type is ftUnknown, so the first typed value decides and later ones do not change
// it.
void TParam::SetValue(const Variant &value)
{
    if (m_dataType == ftUnknown) {
        switch (value.Type()) {
        case VarType::Int8:
        case VarType::Int16:
        // Unsigned kinds go to the next wider signed type where one exists: 255 fits ftSmallint,
        // but 65535 needs ftInteger and 4294967295 needs ftLargeint.
        case VarType::UInt8:
            m_dataType = ftSmallint;
            break;
        case VarType::Int32:
        case VarType::UInt16:
            m_dataType = ftInteger;
            break;
        case VarType::Int64:
        case VarType::UInt32:
        case VarType::UInt64:
            m_dataType = ftLargeint;
            break;
        case VarType::Single:
        case VarType::Double:
            m_dataType = ftFloat;
            break;
        case VarType::Currency:
            m_dataType = ftBCD;
            break;
        case VarType::Date:
            m_dataType = ftDateTime;
            break;
        case VarType::Boolean:
            m_dataType = ftBoolean;
            break;
        case VarType::String:
            m_dataType = ftString;
            break;
        // Null and other kinds leave the type ftUnknown, so a later value can still declare it.
        default:
            break;
        }
    }
    m_value = value;
}

QString TParam::AsString() const
{
    return IsNull() ? QString() : m_value.ToString();
}

int32_t TParam::AsSmallInt() const
{
    // The result is not narrowed to 16 bits: a stored 40000 comes back as 40000.
    return AsInteger();
}

int32_t TParam::AsInteger() const
{
    return IsNull() ? 0 : m_value.ToInt32();
}

double TParam::AsFloat() const
{
    return IsNull() ? 0.0 : m_value.ToDouble();
}

rtl::TDateTime TParam::AsDate() const
{
    return AsDateTime();
}

rtl::TDateTime TParam::AsDateTime() const
{
    return IsNull() ? 0.0 : m_value.ToDate();
}

bool TParam::AsBoolean() const
{
    return IsNull() ? false : m_value.ToBool();
}

void TParam::SetAsString(const QString &v)
{
    if (m_dataType != ftFixedChar && m_dataType != ftWideString)
        m_dataType = ftString;
    m_value = Variant(v);
}

void TParam::SetAsSmallInt(int16_t v)
{
    m_dataType = ftSmallint;
    m_value = Variant(v);
}

void TParam::SetAsInteger(int32_t v)
{
    m_dataType = ftInteger;
    m_value = Variant(v);
}

void TParam::SetAsFloat(double v)
{
    m_dataType = ftFloat;
    m_value = Variant(v);
}

void TParam::SetAsDate(rtl::TDate v)
{
    m_dataType = ftDate;
    m_value = Variant::FromDate(v);
}

void TParam::SetAsDateTime(rtl::TDateTime v)
{
    m_dataType = ftDateTime;
    m_value = Variant::FromDate(v);
}

void TParam::SetAsBoolean(bool v)
{
    m_dataType = ftBoolean;
    m_value = Variant(v);
}

TParams::TParams(const TParams &other)
{
    *this = other;
}

// Replaces the parameters by copies, so TParam pointers taken from this list earlier become
// invalid. Self-assignment leaves them valid.
TParams &TParams::operator=(const TParams &other)
{
    if (this == &other)
        return *this;
    // Copies are built aside first; if one fails to allocate, the current list is still intact.
    std::vector<std::unique_ptr<TParam>> items;
    items.reserve(other.m_items.size());
    for (const auto &p : other.m_items)
        items.push_back(std::make_unique<TParam>(*p));
    m_items = std::move(items);
    return *this;
}

TParam *TParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw rtl::EIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
    return m_items[size_t(index)].get();
}

// A linear search in which the first match wins. CreateParam does not check for duplicates, so a
// second parameter of the same name is reachable only by index.
TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw rtl::EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return p;
}

TParam *TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    m_items.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return m_items.back().get();
}

// Null values are copied as well. The parameter kind (input, output) stays the target's own.
void TParams::AssignValues(const TParams &source)
{
    for (const auto &p : m_items) {
        if (const TParam *s = source.FindParam(p->Name())) {
            // The type goes first: if the source's is ftUnknown, SetValue can then infer one from
            // the value. In the reverse order the inferred type would be overwritten.
            p->SetDataType(s->DataType());
            p->SetValue(s->Value());
        }
    }
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// One pass that copies quoted runs and comments whole, so colons in them are never examined. "A =
// :Id OR B = :ID" gives the text "A = ? OR B = ?", Occurrences Id, ID and Names Id. Occurrences
// therefore lines up with the inserted ? marks, while Names does not.
TParsedSql TParams::ParseSqlText(const QString &sql)
{
    TParsedSql out;
    out.Text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quoted literal or name, its doubled quote included.
            qsizetype j = i + 1;
            // Stops at the first closing quote. In 'it''s' the second half is simply read as
            // another quoted run, with the same text copied.
            while (j < n && sql[j] != c)
                ++j;
            // Steps over the closing quote; an unclosed run ends at the end of the text.
            j = std::min(j + 1, n);
            out.Text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out.Text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.Text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out.Text += QLatin1String("::");
            // Both colons are skipped together; otherwise the second one in "x::int" would start a
            // marker named int.
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            out.Occurrences.append(name);
            bool seen = false;
            for (const QString &known : std::as_const(out.Names))
                if (known.compare(name, Qt::CaseInsensitive) == 0) {
                    seen = true;
                    break;
                }
            // The spelling of the first occurrence is the one kept.
            if (!seen)
                out.Names.append(name);
            out.Text += u'?';
            i = j;
        } else {
            out.Text += c;
            ++i;
        }
    }
    return out;
}

QString TParams::ParseSQL(const QString &sql, bool doCreate)
{
    TParsedSql parsed = ParseSqlText(sql);
    if (doCreate) {
        // Previous parameters and their values are lost, and pointers to them become invalid.
        // Without doCreate the list is left untouched.
        Clear();
        for (const QString &name : std::as_const(parsed.Names))
            CreateParam(ftUnknown, name, ptInput);
    }
    return parsed.Text;
}

} // namespace data
