/*
 * Checks the conversions between variants and the values exchanged with a SQL driver, in both
 * directions. Date-times are day counts with a fraction for the time; they go out as ISO text and
 * come back from text, Qt date types or plain numbers. Integers go out in a narrow or a wide form,
 * and fetched values are shaped by the type of the field that receives them. Values that cannot be
 * converted raise a database error, and no step shifts a time between zones.
 */
#include "platform/data/SqlValues.h"
#include "platform/rtl/Exception.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace data;
using rtl::Variant;
using rtl::VarType;

namespace {

// Day counts from 1899-12-30 and fractions of a day, worked out by hand.
constexpr double k20240305 = 45356;
// Five days before the constant above, as 29 February is followed by 1 to 5 March.
constexpr double k20240229 = 45351;
// Dates before the starting day count downwards, so this one is negative.
constexpr double k09990102 = -329080;
// 10 hours, 20 minutes and 30.125 seconds are 36000 + 1200 + 30.125 = 37230.125 of the day's 86400
// seconds.
constexpr double k102030_125 = 37230.125 / 86400; // 10:20:30.125

// Day fractions are rarely exact in a double, so results are compared within this margin. It is
// about 0.09 ms, small enough for an error of one millisecond to fail.
constexpr double kDay = 1e-9; // well under a millisecond (1.16e-8 days)

QDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

TEST(DataSqlValues, WritesDateTimesAsIsoTextWithoutZone)
{
    // In the row for the last millisecond, 86399.999 of 86400 seconds must not round up, which
    // would give midnight and push the date to 6 March.
    const struct
    {
        const char *name;
        double value;
        const char *date;
        const char *time;
    } rows[] = {
        {"date and time with milliseconds", k20240305 + k102030_125, "2024-03-05", "10:20:30.125"},
        {"midnight of a leap day", k20240229, "2024-02-29", "00:00:00.000"},
        {"the last millisecond stays in its day", k20240305 + 86399.999 / 86400, "2024-03-05",
         "23:59:59.999"},
        {"a year of three digits is padded", k09990102, "0999-01-02", "00:00:00.000"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SqlDateText(row.value), QString::fromLatin1(row.date));
        EXPECT_EQ(SqlTimeText(row.value), QString::fromLatin1(row.time));
        EXPECT_EQ(SqlDateTimeText(row.value),
                  QString::fromLatin1(row.date) + u'T' + QString::fromLatin1(row.time));
    }

    // A QDateTime writes its own date and time, whatever its zone.
    const QDateTime east(QDate(2024, 3, 5), QTime(10, 20, 30, 125), QTimeZone(2 * 3600));
    // The zone is two hours ahead of UTC. A conversion to UTC would have written 08:20:30.125
    // here.
    EXPECT_EQ(SqlDateTimeText(east), QStringLiteral("2024-03-05T10:20:30.125"));
    EXPECT_NEAR(FromQDateTime(east), k20240305 + k102030_125, kDay);
    EXPECT_EQ(ToQDateTime(k20240305 + k102030_125), At(2024, 3, 5, 10, 20, 30, 125));
}

TEST(DataSqlValues, BindsVariantsByKind)
{
    const uint64_t maxU64 = std::numeric_limits<uint64_t>::max();
    // Narrow uses int where the value's type fits and a signed 64-bit integer otherwise, so the
    // largest UInt32 goes out as qlonglong. The largest UInt64 does not fit even there and keeps
    // its bits, which read as -1. Wide uses 64 bits throughout and keeps signed and unsigned
    // apart. Kinds other than integers come out alike in both.
    const struct
    {
        const char *name;
        Variant value;
        QVariant narrow;
        QVariant wide;
    } rows[] = {
        {"Int16", Variant(int16_t(-5)), QVariant(int(-5)), QVariant(qlonglong(-5))},
        {"Int32", Variant(int32_t(2147483647)), QVariant(int(2147483647)),
         QVariant(qlonglong(2147483647))},
        {"Int64", Variant(1LL << 40), QVariant(qlonglong(1LL << 40)),
         QVariant(qlonglong(1LL << 40))},
        {"UInt16", Variant(uint16_t(65535)), QVariant(int(65535)), QVariant(qulonglong(65535))},
        {"UInt32", Variant(uint32_t(4294967295u)), QVariant(qlonglong(4294967295LL)),
         QVariant(qulonglong(4294967295u))},
        {"UInt64 beyond the signed range", Variant(static_cast<unsigned long long>(maxU64)),
         QVariant(qlonglong(-1)), QVariant(qulonglong(maxU64))},
        {"Double", Variant(2.5), QVariant(2.5), QVariant(2.5)},
        {"Currency", Variant::FromCurrency(12345), QVariant(1.2345), QVariant(1.2345)},
        {"Boolean", Variant(true), QVariant(true), QVariant(true)},
        {"String", Variant(QStringLiteral("ñandú")), QVariant(QStringLiteral("ñandú")),
         QVariant(QStringLiteral("ñandú"))},
        {"Date", Variant::FromDate(k20240305 + k102030_125),
         QVariant(QStringLiteral("2024-03-05T10:20:30.125")),
         QVariant(QStringLiteral("2024-03-05T10:20:30.125"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QVariant narrow = ToSqlValue(row.value, IntegerBinding::Narrow);
        const QVariant wide = ToSqlValue(row.value, IntegerBinding::Wide);
        // The type is compared on its own because QVariant treats equal numbers of different
        // integer types as equal, so the value check alone would accept an int in place of a
        // qlonglong.
        EXPECT_EQ(narrow.typeId(), row.narrow.typeId());
        EXPECT_EQ(narrow, row.narrow);
        EXPECT_EQ(wide.typeId(), row.wide.typeId());
        EXPECT_EQ(wide, row.wide);
    }

    // Empty and null variants both become an invalid QVariant, and an array has no single value to
    // bind, so it throws in either mode.
    for (IntegerBinding integers : {IntegerBinding::Narrow, IntegerBinding::Wide}) {
        EXPECT_FALSE(ToSqlValue(Variant(), integers).isValid());
        EXPECT_FALSE(ToSqlValue(Variant::Null(), integers).isValid());
        EXPECT_THROW(ToSqlValue(Variant::Array(2), integers), rtl::EDatabaseError);
    }
}

TEST(DataSqlValues, ReadsFetchedValuesAsTheFieldFamily)
{
    // The length is given because the middle byte is zero and would otherwise end the text after
    // one byte.
    const QByteArray bytes("\xE9\x00\xFF", 3);
    // Each byte becomes the character with the same code, so E9, 00 and FF survive unchanged, zero
    // included.
    const QString latin1 = QString(QChar(0xE9)) + QChar(0) + QChar(0xFF);
    // The field type picks a family and not an exact width: 70000 for a ftSmallint field comes
    // back as 64 bits with no range check. With ftUnknown the fetched value's own type decides.
    // The NULL row is a QVariant that has a type but no value.
    const struct
    {
        const char *name;
        QVariant value;
        TFieldType type;
        Variant expected;
        VarType kind;
    } rows[] = {
        {"a small integer field gets 64 bits", QVariant(qlonglong(70000)), ftSmallint,
         Variant(70000LL), VarType::Int64},
        {"an integer text", QVariant(QStringLiteral("42")), ftInteger, Variant(42LL),
         VarType::Int64},
        {"an integer for a float field", QVariant(7), ftFloat, Variant(7.0), VarType::Double},
        {"a Boolean from 1", QVariant(1), ftBoolean, Variant(true), VarType::Boolean},
        {"blob bytes", QVariant(bytes), ftBlob, Variant(latin1), VarType::String},
        {"a number for a text field", QVariant(12), ftString, Variant(QStringLiteral("12")),
         VarType::String},
        {"untyped integer", QVariant(5), ftUnknown, Variant(5LL), VarType::Int64},
        {"untyped double", QVariant(2.5), ftUnknown, Variant(2.5), VarType::Double},
        {"untyped Boolean", QVariant(false), ftUnknown, Variant(false), VarType::Boolean},
        {"untyped bytes", QVariant(bytes), ftUnknown, Variant(latin1), VarType::String},
        {"untyped text", QVariant(QStringLiteral("x")), ftUnknown, Variant(QStringLiteral("x")),
         VarType::String},
        {"NULL", QVariant(QMetaType::fromType<qlonglong>()), ftInteger, Variant::Null(),
         VarType::Null},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Variant v = FromSqlValue(row.value, row.type);
        EXPECT_EQ(v.Type(), row.kind);
        EXPECT_EQ(v, row.expected);
    }
}

TEST(DataSqlValues, ReadsDateFieldsFromEveryFetchedForm)
{
    // The field type does not trim the result: text with 10:20 read for a ftDate field keeps its
    // time, 37200 / 86400 of a day. Times without a date give only the fraction. Digits after the
    // milliseconds are cut, so .1259 becomes .125; rounding to .126 would miss the expected value
    // by more than the margin.
    const struct
    {
        const char *name;
        QVariant value;
        TFieldType type;
        double expected;
    } rows[] = {
        {"date text", QVariant(QStringLiteral("2024-03-05")), ftDateTime, k20240305},
        {"blank and seconds", QVariant(QStringLiteral("2024-03-05 10:20:30")), ftDateTime,
         k20240305 + 37230.0 / 86400},
        {"T and milliseconds", QVariant(QStringLiteral("2024-03-05T10:20:30.125")), ftTimeStamp,
         k20240305 + k102030_125},
        {"one-digit month and day, no seconds", QVariant(QStringLiteral(" 2024-3-5T10:20 ")),
         ftDate, k20240305 + 37200.0 / 86400},
        {"time alone, comma fraction", QVariant(QStringLiteral("10:20:30,5")), ftTime,
         37230.5 / 86400},
        {"fraction cut to milliseconds", QVariant(QStringLiteral("2024-03-05T10:20:30.1259")),
         ftDateTime, k20240305 + k102030_125},
        {"QDateTime keeps its own date and time",
         QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 125), QTimeZone(-5 * 3600))),
         ftDateTime, k20240305 + k102030_125},
        {"QDate", QVariant(QDate(2024, 3, 5)), ftDate, k20240305},
        {"QTime", QVariant(QTime(10, 20, 30, 125)), ftTime, k102030_125},
        {"a number is a date-time count", QVariant(k20240305 + 0.5), ftDateTime, k20240305 + 0.5},
        {"an integer is a day count", QVariant(45356), ftDate, k20240305},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Variant v = FromSqlValue(row.value, row.type);
        // Stops the test on a wrong kind, because the number read below only has a meaning as a
        // day count for a date.
        ASSERT_EQ(v.Type(), VarType::Date);
        EXPECT_NEAR(v.RawDouble(), row.expected, kDay);
    }

    // Refused are a zone suffix, a day the month lacks, hour 24, minute 61, a word and the empty
    // text. Empty text is thus an error here, although assigning it to a field that is not text
    // clears that field.
    for (const char *text :
         {"2024-03-05T10:20:30Z", "2024-02-30", "2024-03-05 24:00", "10:61", "ayer", ""}) {
        SCOPED_TRACE(text);
        try {
            FromSqlValue(QVariant(QString::fromLatin1(text)), ftDateTime);
            // Records the failure and goes on, so the remaining texts are still tried.
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError &e) {
            // The message quotes the text as it was received, even when that is empty.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("'%1' no es una fecha válida").arg(QString::fromLatin1(text)));
        }
    }
}
