/*
 * Picks records by value in two ways: a compiled filter expression that decides what m_view holds,
 * and a scan of m_view for key values. While the dataset is inactive the filter properties are
 * only stored; while it is active, a change that takes effect compiles first, then rebuilds the
 * view and goes to the first record. Locate converts its keys through the fields before scanning,
 * so a key and a typed field are compared as the same kind.
 */
#include "platform/data/DataSet.h"

#include "platform/data/FilterExpr.h"
#include "platform/rtl/Exception.h"

// The filter and Locate: the two ways records are picked by their values.

namespace data {

using rtl::EDatabaseError;
using rtl::Variant;

namespace {

bool isNullish(const Variant &v)
{
    return v.IsNull() || v.IsEmpty();
}

// Equality as VarCompare decides it, without its conversions when both
// values are of one kind, as a typed field and its converted key are.
bool sameValue(const Variant &a, const Variant &b)
{
    using rtl::VarType;
    // Only equal types may be compared raw. An Int32 against an Int64 falls to VarCompare, and so
    // do floats and dates, even of one type.
    if (a.Type() == b.Type()) {
        switch (a.Type()) {
        case VarType::Int8:
        case VarType::Int16:
        case VarType::Int32:
        case VarType::Int64:
        case VarType::Boolean:
            return a.RawInt() == b.RawInt();
        case VarType::UInt8:
        case VarType::UInt16:
        case VarType::UInt32:
        case VarType::UInt64:
            return a.RawUInt() == b.RawUInt();
        case VarType::Currency:
            return a.RawCurrency() == b.RawCurrency();
        case VarType::String:
            return a.RawString() == b.RawString();
        default:
            break;
        }
    }
    return rtl::VarCompare(a, b) == 0;
}

} // namespace

// --- filter ---------------------------------------------------------------

void TDataSet::CompileFilter()
{
    // Blank text gives no expression. The member is assigned only after Compile returns, so a text
    // that fails leaves the earlier expression in force.
    m_filterExpr =
        m_filterText.trimmed().isEmpty() ? nullptr : FilterExpr::Compile(m_filterText, *this);
}

void TDataSet::SetFilter(const QString &filter)
{
    if (Active() && m_filtered) {
        CheckBrowseMode();
        const QString previous = m_filterText;
        m_filterText = filter;
        try {
            CompileFilter();
        } catch (...) {
            // The old expression is still in m_filterExpr, so restoring the text keeps the two in
            // step and the view stays valid.
            m_filterText = previous;
            throw;
        }
        RebuildView();
        First();
    } else {
        m_filterText = filter;
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active()) {
        CheckBrowseMode();
        // Compiles before the flag changes: a bad text throws with Filtered still false and the
        // view untouched.
        if (filtered)
            CompileFilter();
        else
            m_filterExpr.reset();
        m_filtered = filtered;
        RebuildView();
        First();
    } else {
        m_filtered = filtered;
    }
}

// --- search ---------------------------------------------------------------

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    struct Key
    {
        int index;
        Variant value;
        bool text; // compared as text under the options
    };
    // Empty parts are skipped and names trimmed, so "ID; NOMBRE;" gives two keys.
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    std::vector<Key> keys;
    for (const QString &name : names) {
        const TField *f = FieldByName(name.trimmed());
        // Without options a text field is compared exactly by sameValue, so the flag stays false.
        keys.push_back({f->Index(), Variant(), IsTextType(f->DataType()) && options.toInt() != 0});
    }
    if (keys.empty())
        throw EDatabaseError(QStringLiteral("Locate sin campos clave"));
    // With one field, 7 and a one-element array holding 7 search for the same value. With two
    // fields, only an array of two gets past the next check.
    const bool single = keys.size() == 1 && !(keyValues.IsArray() && keyValues.ArrayLength() == 1);
    if (!single && (!keyValues.IsArray() || keyValues.ArrayLength() != qsizetype(keys.size())))
        throw EDatabaseError(
            QStringLiteral("Locate en '%1' espera %2 valores").arg(keyFields).arg(keys.size()));
    for (size_t k = 0; k < keys.size(); ++k) {
        const Variant &raw = single ? keyValues : keyValues[qsizetype(k)];
        // All keys are converted before the scan, so a value its field refuses raises here with
        // the cursor unmoved.
        keys[k].value = m_fieldList[keys[k].index]->Convert(raw);
    }

    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    const auto matches = [&](const std::vector<Variant> &values) {
        for (const Key &key : keys) {
            const Variant &v = values[size_t(key.index)];
            // Settles nulls first, so the comparisons below see only real values on both sides.
            if (isNullish(key.value) || isNullish(v)) {
                if (isNullish(key.value) != isNullish(v))
                    return false;
                continue;
            }
            if (key.text) {
                const QString &have = v.RawString();
                const QString &want = key.value.RawString();
                // With loPartialKey "Mar" finds "Marta"; "mar" finds it only with
                // loCaseInsensitive as well.
                if (partial ? !have.startsWith(want, cs) : have.compare(want, cs) != 0)
                    return false;
                continue;
            }
            try {
                if (!sameValue(v, key.value))
                    return false;
            } catch (const rtl::Exception &) {
                return false; // an untyped field holding a value of another kind
            }
        }
        return true;
    };
    // Starts at the top of the view, not at the cursor, so repeating a call finds the same record
    // again.
    for (size_t pos = 0; pos < m_view.size(); ++pos) {
        if (matches(m_records[size_t(m_view[pos])].values)) {
            m_cursor = int(pos);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

} // namespace data
