// How ReConsultar assigns a value: by the parameter's declared type, else
// by the kind of the value. Observed on the parameters themselves: a second
// input parameter left null stops the call after the assignment, before
// anything opens, so no database is needed.
#include "library/UGnLibre.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SQuery.h"
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using data::TFieldType;
using rtl::Variant;
using rtl::VarType;

// One conversion: the type a parameter is declared with and the value assigned, then the type and
// the value it must hold afterwards.
struct Row
{
    const char *name;
    TFieldType declared;
    Variant value;
    TFieldType type;  // declared afterwards
    Variant expected; // kind and value
};

// Declared as smallint, 70000 keeps its low 16 bits: 70000 - 65536 = 4464, and -70000 gives -4464.
// Currency is stored in ten-thousandths, so 25000 stands for 2.5. The smaller integer types and
// the longword end up declared as ftInteger, currency and single as ftFloat. The text "05/03/2013"
// is read day first and gives day number 41338. A largeint of 5000000000 does not fit into 32 bits
// and has to come through whole.
const Row kRows[] = {
    // by the declared type
    {"string from integer", data::ftString, int32_t(42), data::ftString, QStringLiteral("42")},
    {"string from double", data::ftString, 2.5, data::ftString, QStringLiteral("2.5")},
    {"smallint keeps the low 16 bits", data::ftSmallint, int32_t(70000), data::ftSmallint,
     int16_t(4464)},
    {"smallint keeps the low 16 bits of a negative", data::ftSmallint, int32_t(-70000),
     data::ftSmallint, int16_t(-4464)},
    {"smallint from text", data::ftSmallint, QStringLiteral("-2"), data::ftSmallint, int16_t(-2)},
    {"integer from smallint", data::ftInteger, int16_t(7), data::ftInteger, int32_t(7)},
    {"word as integer", data::ftWord, 65535.0, data::ftInteger, int32_t(65535)},
    {"longword as integer", data::ftLongWord, uint32_t(4000000), data::ftInteger, int32_t(4000000)},
    {"shortint as integer", data::ftShortint, QStringLiteral("12"), data::ftInteger, int32_t(12)},
    {"byte as integer", data::ftByte, uint8_t(200), data::ftInteger, int32_t(200)},
    {"float from integer", data::ftFloat, int32_t(3), data::ftFloat, 3.0},
    {"currency as double", data::ftCurrency, Variant::FromCurrency(25000), data::ftFloat, 2.5},
    {"single as double", data::ftSingle, QStringLiteral("1.25"), data::ftFloat, 1.25},
    {"date keeps the date-time number", data::ftDate, 41338.75, data::ftDate,
     Variant::FromDate(41338.75)},
    {"date-time from text", data::ftDateTime, QStringLiteral("05/03/2013"), data::ftDateTime,
     Variant::FromDate(41338)},
    // by the kind of the value
    {"no type, 16-bit", data::ftUnknown, int16_t(5), data::ftSmallint, int16_t(5)},
    {"no type, 8-bit signed", data::ftUnknown, int8_t(-5), data::ftInteger, int32_t(-5)},
    {"no type, word", data::ftUnknown, uint16_t(60000), data::ftInteger, int32_t(60000)},
    {"no type, 64-bit unsigned", data::ftUnknown, uint64_t(9), data::ftInteger, int32_t(9)},
    {"BCD, double", data::ftBCD, 1.5, data::ftFloat, 1.5},
    {"Boolean, currency", data::ftBoolean, Variant::FromCurrency(10000), data::ftFloat, 1.0},
    {"time, date", data::ftTime, Variant::FromDate(0.5), data::ftDateTime, Variant::FromDate(0.5)},
    {"no type, text", data::ftUnknown, QStringLiteral("abc"), data::ftString,
     QStringLiteral("abc")},
    {"wide string, text", data::ftWideString, QStringLiteral("año"), data::ftWideString,
     QStringLiteral("año")},
    {"fixed char, integer", data::ftFixedChar, int32_t(9), data::ftInteger, int32_t(9)},
    {"Boolean, integer", data::ftBoolean, int32_t(1), data::ftInteger, int32_t(1)},
    // the variant itself
    {"no type, Boolean", data::ftUnknown, true, data::ftBoolean, true},
    {"largeint, 64-bit signed, not cut", data::ftLargeint, int64_t(5000000000), data::ftLargeint,
     int64_t(5000000000)},
    {"blob, Boolean", data::ftBlob, false, data::ftBlob, false},
};

// The two datasets keep their parameters in different places; the call
// is the same.
struct Target
{
    // Owns the dataset. The parameter list and the call below both refer to it, so they are valid
    // only as long as this pointer holds it.
    std::unique_ptr<data::TDataSet> dataSet;
    data::TParams *params;
    // Hides which overload of ReConsultar is called, so the checks are written once.
    std::function<void(QList<Variant>)> reConsultar;
};

// The statement is only there to create the two parameters from :P1 and :P2. No connection is set.
Target QueryTarget()
{
    auto query = std::make_unique<host::SQuery>();
    query->SetSQL({QStringLiteral("SELECT * FROM T WHERE A = :P1 AND B = :P2")});
    Target t{nullptr, &query->Params(), nullptr};
    // The plain pointer is taken before the ownership moves into the target. The object itself
    // stays where it is, so the pointer in the lambda and the one to the parameters remain good.
    host::SQuery *q = query.get();
    t.reConsultar = [q](QList<Variant> v) { GnDatabase::ReConsultar(q, std::move(v)); };
    t.dataSet = std::move(query);
    return t;
}

Target ClientTarget()
{
    auto client = std::make_unique<host::SClientDataSet>();
    // Without a statement the parameters are created by hand, untyped, so that each row can
    // declare the type of the first one.
    client->Params().CreateParam(data::ftUnknown, QStringLiteral("P1"), data::ptInput);
    client->Params().CreateParam(data::ftUnknown, QStringLiteral("P2"), data::ptInput);
    Target t{nullptr, &client->Params(), nullptr};
    host::SClientDataSet *c = client.get();
    t.reConsultar = [c](QList<Variant> v) { GnDatabase::ReConsultar(c, std::move(v)); };
    t.dataSet = std::move(client);
    return t;
}

// Takes the factory instead of a finished target, because an assignment changes both the type and
// the value of the parameter. Each row therefore needs a new dataset.
void CheckConversions(Target (*make)())
{
    // Several rows convert between text and numbers or dates. Fixed settings keep results such as
    // "2.5" independent of the machine's regional settings.
    rtl::ScopedFormatSettings settings(rtl::FormatSettings::Invariant());
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        Target t = make();
        t.dataSet->setObjectName(QStringLiteral("QryConversion"));
        t.params->Items(0)->SetDataType(row.declared);
        try {
            // One value for two parameters, so the call must end in the error for the second one.
            t.reConsultar({row.value});
            ADD_FAILURE() << "the null second parameter passed";
        } catch (const rtl::Exception &e) {
            // The exact message matters: a failed conversion of the first value would raise an
            // error with another text and be caught here.
            EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta "
                                                  "QryConversion"));
        }
        const data::TParam *p = t.params->Items(0);
        EXPECT_EQ(p->DataType(), row.type) << data::FieldTypeName(p->DataType()).toStdString();
        // Compared apart from the value, because equality of variants disregards the width: a
        // 16-bit 5 equals a 32-bit 5.
        EXPECT_EQ(p->Value().Type(), row.expected.Type())
            << rtl::VarTypeName(p->Value().Type()).toStdString();
        EXPECT_TRUE(p->Value() == row.expected) << p->Value().ToString().toStdString();
        EXPECT_FALSE(t.dataSet->Active());
    }
}

TEST(GnDatabaseReConsultarConversion, SQueryParameters)
{
    CheckConversions(QueryTarget);
}

TEST(GnDatabaseReConsultarConversion, SClientDataSetParameters)
{
    CheckConversions(ClientTarget);
}

TEST(GnDatabaseReConsultarConversion, OnlyNullInputParametersAreRefused)
{
    Target t = ClientTarget();
    t.dataSet->setObjectName(QStringLiteral("QryEmpleados"));
    // Of the three parameters left null, the output P2 and the input-output P3 are passed over,
    // and the plain input P4 stops the call.
    t.params->Items(1)->SetParamType(data::ptOutput);
    t.params->CreateParam(data::ftInteger, QStringLiteral("P3"), data::ptInputOutput);
    t.params->CreateParam(data::ftInteger, QStringLiteral("P4"), data::ptInput);
    try {
        t.reConsultar({int32_t(1)});
        ADD_FAILURE() << "the null fourth parameter passed";
    } catch (const rtl::Exception &e) {
        // The number is the position among all parameters, not among the inputs, so P4 is reported
        // as 4.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se ha asignado el parámetro 4 de la consulta QryEmpleados"));
    }
}

} // namespace
