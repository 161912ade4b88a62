/*
 * Converts variants, parameter lists, field definitions and rows between the runtime's types and
 * their protobuf messages. Encoding trusts the runtime's own values and writes them as they are,
 * while decoding checks what arrives and raises EProtocolError before an out-of-range number is
 * cast to a narrower type or an enum. The public overloads for parameters and rows pass their
 * values through the Variant overloads, which hand over to a recursive pair that also handles
 * arrays. The functions share no state, so a failed decode just drops the partial result it was
 * building.
 */
#include "platform/remote/Codec.h"

#include <limits>

namespace remote {

using rtl::Variant;
using rtl::VarType;

namespace {

// Tells whether the text holds half of a surrogate pair, which UTF-8 cannot carry; EncodeAt then
// picks the UTF-16 form. A high surrogate must be followed at once by a low one: "a" followed by a
// lone 0xD83D is caught at i = 1, because no unit is left after it.
bool HasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            // Steps over the low half of a good pair; otherwise the next turn would take it for a
            // lone low surrogate.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// Brings an integer back to the width its kind promises, since the message fields for 8 and 16
// bits are wider than that. The bounds are compared in the wide type, before the cast, so nothing
// wraps: 300 sent as UInt8 is over 255 and raises, where a bare cast would give 44.
template <typename T, typename From> T Narrow(From v, const char *kind)
{
    if (v < From(std::numeric_limits<T>::min()) || v > From(std::numeric_limits<T>::max()))
        throw EProtocolError(QStringLiteral("Valor fuera de rango para el tipo %1: %2")
                                 .arg(QLatin1String(kind))
                                 .arg(v));
    return T(v);
}

// Rebuilds a variant from its message, calling itself for array elements. `depth` is the number of
// arrays around this value, 0 for the outermost one.
Variant DecodeAt(const pb::Value &v, int depth)
{
    switch (v.kind_case()) {
    // No kind set is how EncodeAt writes Empty, so it is a legitimate value and distinct from
    // Null.
    case pb::Value::KIND_NOT_SET:
        return Variant();
    case pb::Value::kNull:
        return Variant::Null();
    case pb::Value::kInt8:
        return Variant(Narrow<int8_t>(v.int8(), "Int8"));
    case pb::Value::kInt16:
        return Variant(Narrow<int16_t>(v.int16(), "Int16"));
    case pb::Value::kInt32:
        return Variant(int32_t(v.int32()));
    case pb::Value::kInt64:
        return Variant(int64_t(v.int64()));
    case pb::Value::kUint8:
        return Variant(Narrow<uint8_t>(v.uint8(), "UInt8"));
    case pb::Value::kUint16:
        return Variant(Narrow<uint16_t>(v.uint16(), "UInt16"));
    case pb::Value::kUint32:
        return Variant(uint32_t(v.uint32()));
    case pb::Value::kUint64:
        return Variant(uint64_t(v.uint64()));
    case pb::Value::kSingle:
        return Variant(v.single());
    case pb::Value::kDouble:
        return Variant(v.double_());
    case pb::Value::kCurrency:
        return Variant::FromCurrency(v.currency());
    case pb::Value::kDate:
        return Variant::FromDate(v.date());
    case pb::Value::kBoolean:
        return Variant(v.boolean());
    case pb::Value::kText:
        return Variant(Text(v.text()));
    // Two bytes per unit, low byte first, as EncodeAt writes them: 0x3D 0xD8 gives 0xD83D. The
    // casts to uint8_t matter where char is signed, as a byte of 0x80 or more would otherwise be
    // sign-extended and spoil the other half of the unit.
    case pb::Value::kTextUtf16: {
        const std::string &bytes = v.text_utf16();
        if (bytes.size() % 2 != 0)
            throw EProtocolError(QStringLiteral("Texto UTF-16 de longitud impar"));
        QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
        for (size_t i = 0; i < bytes.size() / 2; ++i)
            text[qsizetype(i)] =
                QChar(char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
        return Variant(text);
    }
    // The check comes before the elements are visited, so it bounds the recursion itself. With a
    // limit of 16, arrays at depths 0 to 15 pass and a seventeenth level is refused; plain values
    // inside the sixteenth array are still accepted.
    case pb::Value::kArray: {
        if (depth >= kMaxNesting)
            throw EProtocolError(
                QStringLiteral("Arreglos anidados a más de %1 niveles").arg(kMaxNesting));
        QList<Variant> elements;
        elements.reserve(v.array().elements_size());
        for (const pb::Value &e : v.array().elements())
            elements << DecodeAt(e, depth + 1);
        return Variant(elements);
    }
    }
    // Reached by a kind that none of the cases above handles.
    throw EProtocolError(QStringLiteral("Tipo de valor desconocido: %1").arg(int(v.kind_case())));
}

// Writes the variant under the message kind that matches its type, the mirror of DecodeAt. A new
// variant type needs a case in both, or it would be left unset here and read back as Empty.
void EncodeAt(const Variant &value, pb::Value *out)
{
    switch (value.Type()) {
    case VarType::Empty:
        out->clear_kind();
        return;
    // The kind alone carries the meaning: DecodeAt does not look at the flag's value.
    case VarType::Null:
        out->set_null(true);
        return;
    case VarType::Int8:
        out->set_int8(int32_t(value.RawInt()));
        return;
    case VarType::Int16:
        out->set_int16(int32_t(value.RawInt()));
        return;
    case VarType::Int32:
        out->set_int32(int32_t(value.RawInt()));
        return;
    case VarType::Int64:
        out->set_int64(value.RawInt());
        return;
    case VarType::UInt8:
        out->set_uint8(uint32_t(value.RawUInt()));
        return;
    case VarType::UInt16:
        out->set_uint16(uint32_t(value.RawUInt()));
        return;
    case VarType::UInt32:
        out->set_uint32(uint32_t(value.RawUInt()));
        return;
    case VarType::UInt64:
        out->set_uint64(value.RawUInt());
        return;
    case VarType::Single:
        out->set_single(float(value.RawDouble()));
        return;
    case VarType::Double:
        out->set_double_(value.RawDouble());
        return;
    case VarType::Currency:
        out->set_currency(value.RawCurrency());
        return;
    case VarType::Date:
        out->set_date(value.RawDouble());
        return;
    case VarType::Boolean:
        out->set_boolean(value.RawInt() != 0);
        return;
    // Ordinary text goes as UTF-8. Text with an unpaired surrogate goes as raw UTF-16 units
    // instead, because converting it to UTF-8 would replace the lone half and the text would come
    // back changed.
    case VarType::String: {
        const QString &text = value.RawString();
        if (!HasUnpairedSurrogate(text)) {
            out->set_text(Utf8(text));
            return;
        }
        std::string bytes(size_t(text.size()) * 2, '\0');
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            bytes[size_t(2 * i)] = char(u & 0xFF);
            bytes[size_t(2 * i + 1)] = char(u >> 8);
        }
        out->set_text_utf16(std::move(bytes));
        return;
    }
    case VarType::Array: {
        pb::ValueArray *array = out->mutable_array();
        for (const Variant &e : value.Elements())
            EncodeAt(e, array->add_elements());
        return;
    }
    }
}

// Checks that the number lies between the first and last known field types before casting it, so
// that the rest of the program never holds an enum value outside that range.
data::TFieldType FieldType(int32_t n)
{
    if (n < data::ftUnknown || n > data::ftAutoInc)
        throw EProtocolError(QStringLiteral("Tipo de dato desconocido: %1").arg(n));
    return data::TFieldType(n);
}

} // namespace

void Encode(const Variant &value, pb::Value *out)
{
    EncodeAt(value, out);
}

Variant Decode(const pb::Value &value)
{
    return DecodeAt(value, 0);
}

// Appends the parameters in list order; what `out` already holds is kept.
void Encode(const data::TParams &params, google::protobuf::RepeatedPtrField<pb::Param> *out)
{
    for (int i = 0; i < params.Count(); ++i) {
        const data::TParam *p = params.Items(i);
        pb::Param *m = out->Add();
        m->set_name(Utf8(p->Name()));
        m->set_data_type(p->DataType());
        m->set_param_type(p->ParamType());
        Encode(p->Value(), m->mutable_value());
    }
}

// Rebuilds the list in message order. The parameter's class, its data type and its value are each
// checked on the way, and the first bad one abandons the whole list.
data::TParams Decode(const google::protobuf::RepeatedPtrField<pb::Param> &params)
{
    data::TParams out;
    for (const pb::Param &m : params) {
        if (m.param_type() < data::ptUnknown || m.param_type() > data::ptResult)
            throw EProtocolError(
                QStringLiteral("Clase de parámetro desconocida: %1").arg(m.param_type()));
        const QString name = Text(m.name());
        // Parameters are looked up by name, so a second one with the same name would be ambiguous.
        if (out.FindParam(name))
            throw EProtocolError(QStringLiteral("Parámetro repetido: %1").arg(name));
        data::TParam *p =
            out.CreateParam(FieldType(m.data_type()), name, data::TParamType(m.param_type()));
        // SetValue may adjust the parameter's type to suit the value, so the declared type is
        // noted first and put back afterwards. A parameter declared with one type and holding a
        // Null keeps that type.
        const data::TFieldType declared = p->DataType();
        p->SetValue(Decode(m.value()));
        p->SetDataType(declared); // the value travels as it was, the type too
    }
    return out;
}

void Encode(const appserver::FieldDef &field, pb::FieldDef *out)
{
    out->set_name(Utf8(field.Name));
    out->set_data_type(field.Type);
    out->set_size(field.Size);
    out->set_required(field.Required);
    out->set_display_label(Utf8(field.DisplayLabel));
    out->set_provider_flags(uint32_t(field.Flags.toInt()));
    out->set_read_only(field.ReadOnly);
}

appserver::FieldDef Decode(const pb::FieldDef &field)
{
    // The flags the platform knows, joined in one mask. Any bit outside it is refused rather than
    // silently dropped; a flag added to the platform must be added here too, or fields carrying it
    // will not decode.
    constexpr uint32_t allFlags =
        data::pfInUpdate | data::pfInWhere | data::pfInKey | data::pfHidden;
    if (field.provider_flags() & ~allFlags)
        throw EProtocolError(
            QStringLiteral("Indicadores de campo desconocidos: %1").arg(field.provider_flags()));
    if (field.size() < 0)
        throw EProtocolError(QStringLiteral("Tamaño de campo negativo: %1").arg(field.size()));
    if (field.name().empty())
        throw EProtocolError(QStringLiteral("Campo sin nombre"));
    return appserver::FieldDef{Text(field.name()),
                               FieldType(field.data_type()),
                               field.size(),
                               field.required(),
                               Text(field.display_label()),
                               data::TProviderFlags::fromInt(int(field.provider_flags())),
                               field.read_only()};
}

// The count is checked first because values are matched to fields by position: 3 values for 4
// fields would leave the last field without one.
std::vector<Variant> Decode(const pb::Row &row, int fieldCount)
{
    if (row.values_size() != fieldCount)
        throw EProtocolError(QStringLiteral("Una fila trae %1 valores para %2 campos")
                                 .arg(row.values_size())
                                 .arg(fieldCount));
    std::vector<Variant> values;
    values.reserve(size_t(fieldCount));
    for (const pb::Value &v : row.values())
        values.push_back(Decode(v));
    return values;
}

} // namespace remote
