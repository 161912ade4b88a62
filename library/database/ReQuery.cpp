/*
 * Reruns a query or client dataset with a new list of values matched to parameters by position,
 * and skips the rerun when the dataset is open and already holds those values. The public
 * overloads all end in Requery, which compares, closes, assigns, checks for input parameters still
 * null and then opens. A value is converted by the declared type of its parameter, or by its own
 * kind when that type has no rule. Whether or not it was rerun, an open dataset with rows is left
 * on its first one.
 */
#include "library/database/GnDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SQuery.h"
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"

namespace {

using rtl::Variant;
using rtl::VarType;

bool Unassigned(const Variant &v)
{
    return v.IsEmpty() || v.IsNull();
}

// True when the list is not empty and every value is assigned and equals
// the current value of its parameter. A position with no parameter, or a
// pair that cannot be compared, counts as a change: the assignment then
// raises the real error, after the dataset was closed.
bool ValuesUnchanged(const data::TParams &params, const QList<Variant> &values)
{
    // With no values there is nothing to compare, so a call with an empty list on an open dataset
    // reruns it.
    if (values.isEmpty())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const Variant &value = values[i];
        // An unassigned value forces a rerun too: {5, Null} against parameters holding 5 and 7
        // counts as changed, although Requery then leaves the 7 in place.
        if (Unassigned(value) || i >= params.Count())
            return false;
        try {
            if (rtl::VarCompare(value, params.Items(int(i))->Value()) != 0)
                return false;
        } catch (const rtl::EVariantError &) {
            return false;
        }
    }
    return true;
}

// By the kind of the value, for parameters whose declared type has no rule.
void AssignByKind(data::TParam &param, const Variant &value)
{
    switch (value.Type()) {
    case VarType::Int16:
        param.SetAsSmallInt(static_cast<int16_t>(value.ToInt32()));
        break;
    case VarType::Int32:
    case VarType::Int8:
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        param.SetAsInteger(value.ToInt32());
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        param.SetAsFloat(value.ToDouble());
        break;
    case VarType::Date:
        param.SetAsDateTime(value.ToDate());
        break;
    case VarType::String:
        param.SetAsString(value.ToString());
        break;
    default: // Boolean, 64-bit signed, arrays
        param.SetValue(value);
        break;
    }
}

void Assign(data::TParam &param, const Variant &value)
{
    switch (param.DataType()) {
    case data::ftString:
        param.SetAsString(value.ToString());
        break;
    case data::ftSmallint:
        // Converted as a 32-bit integer, then cut to its low 16 bits.
        param.SetAsSmallInt(static_cast<int16_t>(value.ToInt32()));
        break;
    case data::ftInteger:
    case data::ftWord:
    case data::ftLongWord:
    case data::ftShortint:
    case data::ftByte:
        param.SetAsInteger(value.ToInt32());
        break;
    case data::ftFloat:
    case data::ftCurrency:
    case data::ftSingle:
        param.SetAsFloat(value.ToDouble());
        break;
    case data::ftDate:
        param.SetAsDate(value.ToDate());
        break;
    case data::ftDateTime:
        param.SetAsDateTime(value.ToDate());
        break;
    default:
        AssignByKind(param, value);
        break;
    }
}

void Requery(data::TDataSet &dataSet, data::TParams &params, const QList<Variant> &values,
             bool force)
{
    if (force || !dataSet.Active() || !ValuesUnchanged(params, values)) {
        dataSet.Close();
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The parameter keeps its earlier value. If it never had one, it is still null and the
            // check below catches it when it is an input parameter.
            if (Unassigned(values[i]))
                continue;
            Assign(*params.Items(int(i)), values[i]);
        }
        // Goes over all parameters, not just the positions in the list, so a short list is
        // accepted when the remaining inputs still hold values. A throw here leaves the dataset
        // closed. The message counts from 1, so index 0 is reported as parameter 1.
        for (int i = 0; i < params.Count(); ++i) {
            const data::TParam *param = params.Items(i);
            if (param->ParamType() == data::ptInput && param->IsNull())
                throw rtl::Exception(
                    QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                        .arg(QString::number(i + 1), dataSet.objectName()));
        }
        dataSet.Open();
    }
    // Needed for the skipped rerun as well, where the cursor may stand on any row.
    if (dataSet.Active() && !dataSet.IsEmpty())
        dataSet.First();
}

} // namespace

void GnDatabase::ReConsultar(host::SClientDataSet *pQry, QList<rtl::Variant> pVrValores)
{
    // Not forced: an open dataset whose values are unchanged is not read again.
    ReConsultar(pQry, std::move(pVrValores), false);
}

void GnDatabase::ReConsultar(host::SQuery *pQuery, QList<rtl::Variant> pVrValores)
{
    ReConsultar(pQuery, std::move(pVrValores), false);
}

void GnDatabase::ReConsultar(host::SClientDataSet *pQry, QList<rtl::Variant> pVrValores,
                             bool pBoForzar)
{
    Requery(*pQry, pQry->Params(), pVrValores, pBoForzar);
}

void GnDatabase::ReConsultar(host::SQuery *pQuery, QList<rtl::Variant> pVrValores, bool pBoForzar)
{
    Requery(*pQuery, pQuery->Params(), pVrValores, pBoForzar);
}
