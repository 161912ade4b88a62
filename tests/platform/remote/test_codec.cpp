// Variants, parameters, fields and rows through the protocol's messages and
// back, each kind as it was sent; malformed messages are refused.
#include "platform/remote/Codec.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

using remote::Decode;
using remote::Encode;
using remote::EProtocolError;
using rtl::Variant;
using rtl::VarType;

namespace {

// Through the wire form too, not only through the message object.
Variant RoundTrip(const Variant &v)
{
    remote::pb::Value m;
    Encode(v, &m);
    remote::pb::Value back;
    EXPECT_TRUE(back.ParseFromString(m.SerializeAsString()));
    return Decode(back);
}

// Same kind, same payload (VarCompare alone would call 1 and 1.0 equal).
void ExpectSame(const Variant &a, const Variant &b)
{
    // ASSERT leaves only this function, not the test that called it. It has to come first because
    // the raw readers below are chosen by a's kind and are then used on b as well.
    ASSERT_EQ(a.Type(), b.Type());
    switch (a.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return;
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
    case VarType::Boolean:
        EXPECT_EQ(a.RawInt(), b.RawInt());
        return;
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        EXPECT_EQ(a.RawUInt(), b.RawUInt());
        return;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        // Compared by bits, since == would accept 0.0 for -0.0 and would reject a NaN that came
        // back intact.
        EXPECT_EQ(std::bit_cast<uint64_t>(a.RawDouble()), std::bit_cast<uint64_t>(b.RawDouble()))
            << a.RawDouble() << " vs " << b.RawDouble();
        return;
    case VarType::Currency:
        EXPECT_EQ(a.RawCurrency(), b.RawCurrency());
        return;
    case VarType::String:
        EXPECT_EQ(a.RawString(), b.RawString());
        return;
    case VarType::Array:
        // Equal lengths are required before the loop, which indexes b with a's length. Nested
        // arrays are compared by recursion.
        ASSERT_EQ(a.ArrayLength(), b.ArrayLength());
        for (qsizetype i = 0; i < a.ArrayLength(); ++i)
            ExpectSame(a[i], b[i]);
        return;
    }
}

struct Case
{
    const char *Name;
    Variant Value;
};

} // namespace

TEST(RemoteCodec, EveryKindOfVariantTravelsExactly)
{
    // A high surrogate with no low one after it, then a low one with no high one before it.
    // Neither half has a valid UTF-8 form, so this text can't travel as plain UTF-8 without loss.
    const QString unpaired = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC01);
    // The integers sit at the limits of their width, where a wrong cast or sign would show. The
    // currency is -9223372036854775807 in raw units, one above the lowest int64. Empty text, an
    // empty array, Null and Empty are separate cases because each has to come back as its own
    // kind.
    const QList<Case> cases{
        {"empty", Variant()},
        {"null", Variant::Null()},
        {"int8 min", Variant(std::numeric_limits<int8_t>::min())},
        {"int16 max", Variant(std::numeric_limits<int16_t>::max())},
        {"int32 min", Variant(std::numeric_limits<int32_t>::min())},
        {"int64 max", Variant(std::numeric_limits<int64_t>::max())},
        {"int64 min", Variant(std::numeric_limits<int64_t>::min())},
        {"uint8 max", Variant(std::numeric_limits<uint8_t>::max())},
        {"uint16 max", Variant(std::numeric_limits<uint16_t>::max())},
        {"uint32 max", Variant(std::numeric_limits<uint32_t>::max())},
        {"uint64 max", Variant(std::numeric_limits<uint64_t>::max())},
        {"single", Variant(0.1f)},
        {"double", Variant(0.1)},
        {"double negative zero", Variant(-0.0)},
        {"double denormal", Variant(std::numeric_limits<double>::denorm_min())},
        {"extended, held as double", Variant(1.0L / 3.0L)},
        {"currency", Variant::FromCurrency(-922337203685477LL * 10000 - 5807)},
        {"date and time", Variant::FromDate(45283.5123456789)},
        {"true", Variant(true)},
        {"false", Variant(false)},
        {"text", Variant(QStringLiteral("Año ñandú €"))},
        {"empty text", Variant(QString())},
        {"wide text beyond the basic plane", Variant(QString::fromUtf8("𝄞 \xF0\x9F\x98\x80"))},
        {"text with unpaired surrogates", Variant(unpaired)},
        {"text starting with U+FEFF", Variant(QString(QChar(0xFEFF)) + QStringLiteral("ab"))},
        {"text with a NUL", Variant(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"))},
        {"empty array", Variant(QList<Variant>{})},
        {"nested array",
         Variant(QList<Variant>{Variant(int16_t(1)), Variant::Null(),
                                Variant(QList<Variant>{Variant(QStringLiteral("x")), Variant()})})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSame(RoundTrip(c.Value), c.Value);
    }
}

TEST(RemoteCodec, ParametersKeepNameTypeKindAndValue)
{
    data::TParams params;
    params.CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput)
        ->SetValue(Variant(int16_t(7)));
    // Left without a value on purpose: what an unset parameter holds has to come back the same,
    // kind included.
    params.CreateParam(data::ftString, QStringLiteral("PST_COD_PROG"), data::ptInput);
    params.CreateParam(data::ftDateTime, QStringLiteral("Fecha"), data::ptInputOutput)
        ->SetValue(Variant::FromDate(45000.25));
    google::protobuf::RepeatedPtrField<remote::pb::Param> m;
    Encode(params, &m);
    const data::TParams back = Decode(m);
    // Stops here if a parameter was lost, because the loop indexes three of them.
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i]->Name(), params[i]->Name());
        EXPECT_EQ(back[i]->DataType(), params[i]->DataType());
        EXPECT_EQ(back[i]->ParamType(), params[i]->ParamType());
        ExpectSame(back[i]->Value(), params[i]->Value());
    }
}

TEST(RemoteCodec, FieldDefinitionsTravelWhole)
{
    // Filled by position. Name, size, label, flags and both booleans differ from empty, zero or
    // false, so a member that Encode or Decode forgot would come back different and break the
    // comparison.
    const appserver::FieldDef field{QStringLiteral("NOM_EMPR"),
                                    data::ftString,
                                    40,
                                    true,
                                    QStringLiteral("Nombre"),
                                    data::TProviderFlags(data::pfInUpdate | data::pfInKey),
                                    true};
    remote::pb::FieldDef m;
    Encode(field, &m);
    EXPECT_EQ(Decode(m), field);
}

TEST(RemoteCodec, MalformedMessagesAreRefusedWithTheReason)
{
    struct Bad
    {
        const char *Name;
        // Wrapped in a function so that the decoding runs inside the try below, one case at a
        // time, and not while the list is built.
        std::function<void()> Decoding;
        const char *Says;
    };
    remote::pb::Value wideInt8;
    // Protobuf has no 8-bit integer, so the message can hold 200 although Int8 ends at 127. Decode
    // has to check the range itself instead of cutting the value down.
    wideInt8.set_int8(200);
    remote::pb::Value wideUInt16;
    // Above 65535, the top of UInt16; a plain cast would turn it into 4464.
    wideUInt16.set_uint16(70000);
    remote::pb::Value oddUtf16;
    // UTF-16 units take two bytes each, so three bytes leave half a unit over.
    oddUtf16.set_text_utf16(std::string("abc"));
    remote::pb::Value deep;
    remote::pb::Value *inner = &deep;
    // Runs kMaxNesting + 1 times, each turn putting one more array inside the last. With a limit
    // of 2 there would be three arrays around an unset value: the smallest depth that has to be
    // refused.
    for (int i = 0; i <= remote::kMaxNesting; ++i)
        inner = inner->mutable_array()->add_elements();
    remote::pb::FieldDef unknownType;
    unknownType.set_name("X");
    unknownType.set_data_type(999);
    // Stays without a name; that is its whole defect.
    remote::pb::FieldDef unnamed;
    remote::pb::FieldDef oddFlags;
    oddFlags.set_name("X");
    oddFlags.set_provider_flags(0x100);
    google::protobuf::RepeatedPtrField<remote::pb::Param> twice;
    twice.Add()->set_name("A");
    // Differs from the first only in case, so the refusal shows that parameter names are matched
    // without regard to case.
    twice.Add()->set_name("a");
    google::protobuf::RepeatedPtrField<remote::pb::Param> kind;
    kind.Add()->set_param_type(17);
    remote::pb::Row shortRow;
    // One value, decoded below as a row of two fields, hence "1 valores para 2" in the expected
    // text.
    shortRow.add_values()->set_int32(1);

    // The lambdas hold the messages by reference, so those must be declared before this list and
    // outlive it.
    const QList<Bad> cases{
        {"int8 out of range", [&] { Decode(wideInt8); }, "Int8"},
        {"uint16 out of range", [&] { Decode(wideUInt16); }, "UInt16"},
        {"odd UTF-16 length", [&] { Decode(oddUtf16); }, "impar"},
        {"arrays nested too deep", [&] { Decode(deep); }, "anidados"},
        {"unknown field type", [&] { Decode(unknownType); }, "999"},
        {"field without a name", [&] { Decode(unnamed); }, "sin nombre"},
        {"unknown provider flags", [&] { Decode(oddFlags); }, "Indicadores"},
        {"parameter named twice", [&] { Decode(twice); }, "repetido"},
        {"unknown parameter kind", [&] { Decode(kind); }, "17"},
        {"row of the wrong length", [&] { Decode(shortRow, 2); }, "1 valores para 2"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Decoding();
            // Reached only when Decode returned normally. An exception of another type isn't
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "decoded";
        } catch (const EProtocolError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << e.what();
        }
    }
}
