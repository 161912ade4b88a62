/*
 * Pins down how a Variant is built, converted, compared and indexed, mostly through tables whose
 * rows give an input and the outcome expected of it. In the conversion tables an expected value
 * left as std::nullopt means that the call must throw EVariantError. Number and date texts depend
 * on FormatSettings, which the tests pass in, leave to the default or install for a scope. The
 * last tests cover arrays: copies that do not affect each other, and the errors for a wrong index
 * or a wrong kind.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace rtl;

namespace {

// Both separators change together, so that the point is no longer the decimal sign once the comma
// is.
FormatSettings decimalComma()
{
    FormatSettings fs = FormatSettings::Invariant();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// Gives the message of the EVariantError that f throws. Another kind of exception passes through
// and fails the test, and the marker text returned when nothing is thrown matches none of the
// expected messages.
template <typename F> QString errorOf(F f)
{
    try {
        f();
    } catch (const EVariantError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(Variant, ConstructorsChooseTheKind)
{
    // The C++ type of the argument alone picks the kind. 5L and 5LL both give Int64, which for
    // long holds only where it has 64 bits, and long double is stored as Double.
    struct Row
    {
        const char *name;
        Variant v;
        VarType type;
    } rows[] = {
        {"default", Variant(), VarType::Empty},
        {"null", Variant::Null(), VarType::Null},
        {"int8", Variant(int8_t(-5)), VarType::Int8},
        {"int16", Variant(int16_t(5)), VarType::Int16},
        {"int", Variant(5), VarType::Int32},
        {"long", Variant(5L), VarType::Int64},
        {"long long", Variant(5LL), VarType::Int64},
        {"uint8", Variant(uint8_t(5)), VarType::UInt8},
        {"uint16", Variant(uint16_t(5)), VarType::UInt16},
        {"unsigned", Variant(5U), VarType::UInt32},
        {"unsigned long", Variant(5UL), VarType::UInt64},
        {"float", Variant(2.5f), VarType::Single},
        {"double", Variant(2.5), VarType::Double},
        {"long double", Variant(2.5L), VarType::Double},
        {"text literal", Variant("x"), VarType::String},
        {"QString", Variant(QStringLiteral("x")), VarType::String},
        {"bool", Variant(true), VarType::Boolean},
        {"date", Variant::FromDate(45000), VarType::Date},
        {"currency", Variant::FromCurrency(12345), VarType::Currency},
        {"array", Variant::Array(2), VarType::Array},
    };
    for (const Row &r : rows) {
        // Names the row in a failure message, since the line number is the same for all of them.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.v.Type(), r.type);
    }
    EXPECT_EQ(VarTypeName(VarType::Null), QStringLiteral("Null"));
    EXPECT_EQ(VarTypeName(VarType::String), QStringLiteral("String"));
    // True is held as -1 and not as 1, which the numeric conversions and comparisons further down
    // rely on.
    EXPECT_EQ(Variant(true).RawInt(), -1);
    // The narrow literal has to be read as UTF-8: taken byte by byte, each of ñ and ú would become
    // two characters and the texts would differ.
    EXPECT_EQ(Variant(QStringLiteral("ñandú")).RawString(), Variant("ñandú").RawString());
}

TEST(Variant, ToNumberByKind)
{
    const FormatSettings point = FormatSettings::Invariant();
    const FormatSettings comma = decimalComma();
    struct Row
    {
        const char *name;
        Variant v;
        // Only a reference, so the settings have to be locals that outlive the table.
        const FormatSettings &fs;
        // An empty value means that both the extended and the double conversion must throw.
        std::optional<long double> expected;
    } rows[] = {
        {"empty", Variant(), point, 0.0L},
        {"int16", Variant(int16_t(-7)), point, -7.0L},
        {"uint64 max", Variant(std::numeric_limits<uint64_t>::max()), point,
         18446744073709551615.0L},
        {"int64 min", Variant(std::numeric_limits<int64_t>::min()), point, -9223372036854775808.0L},
        {"single", Variant(0.5f), point, 0.5L},
        {"currency", Variant::FromCurrency(12345), point, 1.2345L},
        {"date", Variant::FromDate(45000.5), point, 45000.5L},
        {"True", Variant(true), point, -1.0L},
        {"False", Variant(false), point, 0.0L},
        {"text 0012", Variant("0012"), point, 12.0L},
        {"text with blanks", Variant(" 1.5 "), point, 1.5L},
        {"decimal comma", Variant("1,5"), comma, 1.5L},
        {"decimal comma refused", Variant("1,5"), point, std::nullopt},
        {"text 12abc", Variant("12abc"), point, std::nullopt},
        {"empty text", Variant(""), point, std::nullopt},
        {"text True", Variant("True"), point, std::nullopt},
        {"text date", Variant("31/01/2023"), point, std::nullopt},
        {"null", Variant::Null(), point, std::nullopt},
        {"array", Variant::Array(1), point, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.expected) {
            // Compared exactly, without a tolerance. 18446744073709551615 needs all 64 bits of an
            // extended mantissa, and currency 12345 is divided by 10000 to give 1.2345.
            EXPECT_EQ(r.v.ToExtended(r.fs), *r.expected);
            // A double has 53 bits, so the expected value is the extended one rounded to the
            // nearest double.
            EXPECT_EQ(r.v.ToDouble(r.fs), double(*r.expected));
        } else {
            EXPECT_THROW(r.v.ToExtended(r.fs), EVariantError);
            EXPECT_THROW(r.v.ToDouble(r.fs), EVariantError);
        }
    }
    // Beyond the double range a text still reads as an extended.
    const Variant huge("1e4000");
    // 1e4000 is far above the double maximum of about 1.8e308 but below that of an 80-bit
    // extended, about 1.2e4932. The test therefore needs a long double with a wider exponent than
    // double.
    EXPECT_EQ(huge.ToExtended(point), 1e4000L);
    // The text is a valid number, so the message speaks of an overflow; a kind that has no number
    // at all, such as Null below, gets the other message.
    EXPECT_EQ(errorOf([&] { huge.ToDouble(point); }),
              QStringLiteral("Desbordamiento al convertir una variante de tipo (String) al tipo "
                             "(Double)"));
    EXPECT_EQ(errorOf([] { Variant::Null().ToDouble(); }),
              QStringLiteral("No se pudo convertir una variante de tipo (Null) al tipo (Double)"));
}

// A value exactly halfway between two integers goes to the even one: 2.5 gives 2 and 3.5 gives 4,
// while 2.5001 is past the half and gives 3.
TEST(Variant, ToIntegerRoundsHalvesToEven)
{
    const FormatSettings fs = FormatSettings::Invariant();
    // The range is checked after rounding: 2147483647.4 becomes 2147483647 and fits, but
    // 2147483647.5 goes to the even 2147483648 and throws. Currency rounds from its scaled
    // integer, where 25000 is exactly 2.5 and gives 2, and 25001 gives 3. The text $FFFFFFFF is
    // taken as a 32-bit pattern and gives -1, whereas the decimal text 3000000000 is out of range.
    struct Row
    {
        const char *name;
        Variant v;
        std::optional<int32_t> expected;
    } rows[] = {
        {"2.5", Variant(2.5), 2},
        {"3.5", Variant(3.5), 4},
        {"-2.5", Variant(-2.5), -2},
        {"-3.5", Variant(-3.5), -4},
        {"0.5", Variant(0.5), 0},
        {"1.5 single", Variant(1.5f), 2},
        {"2.4999", Variant(2.4999), 2},
        {"2.5001", Variant(2.5001), 3},
        {"-0.4", Variant(-0.4), 0},
        {"currency 2.5", Variant::FromCurrency(25000), 2},
        {"currency 3.5", Variant::FromCurrency(35000), 4},
        {"currency -1.5", Variant::FromCurrency(-15000), -2},
        {"currency -2.5", Variant::FromCurrency(-25000), -2},
        {"currency 2.5001", Variant::FromCurrency(25001), 3},
        {"date at noon", Variant::FromDate(45000.5), 45000},
        {"text 2.5", Variant("2.5"), 2},
        {"text 0012", Variant("0012"), 12},
        {"text $FFFFFFFF", Variant("$FFFFFFFF"), -1},
        {"True", Variant(true), -1},
        {"empty", Variant(), 0},
        {"int16", Variant(int16_t(-300)), -300},
        {"largest", Variant(2147483647.4), 2147483647},
        {"smallest", Variant(-2147483648.5), INT32_MIN}, // the even neighbour fits
        {"past the largest", Variant(2147483647.5), std::nullopt},
        {"past the smallest", Variant(-2147483648.6), std::nullopt},
        {"uint32 max", Variant(4294967295U), std::nullopt},
        {"int64 2^31", Variant(int64_t(1) << 31), std::nullopt},
        {"text 3000000000", Variant("3000000000"), std::nullopt},
        {"NaN", Variant(std::nan("")), std::nullopt},
        {"infinity", Variant(HUGE_VAL), std::nullopt},
        {"text 12abc", Variant("12abc"), std::nullopt},
        {"null", Variant::Null(), std::nullopt},
    };
    // NaN and infinity must be refused before any cast, because casting them to an integer is
    // undefined in C++.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.expected)
            EXPECT_EQ(r.v.ToInt32(fs), *r.expected);
        else
            EXPECT_THROW(r.v.ToInt32(fs), EVariantError);
    }
    // 3e9 is a whole number but above 2147483647, so the overflow message names the target type
    // Integer.
    EXPECT_EQ(errorOf([] { Variant(3e9).ToInt32(); }),
              QStringLiteral("Desbordamiento al convertir una variante de tipo (Double) al tipo "
                             "(Integer)"));
}

TEST(Variant, ToInt64KeepsSixtyFourBits)
{
    EXPECT_EQ(Variant("3000000000").ToInt64(), 3000000000);
    // The same text gives -1 as an Int32; with 64 bits at hand the pattern stays positive.
    EXPECT_EQ(Variant("$FFFFFFFF").ToInt64(), 4294967295);
    // The text must not pass through a double on its way: the nearest double is
    // 9223372036854775808, one past the maximum.
    EXPECT_EQ(Variant("9223372036854775807").ToInt64(), INT64_MAX);
    EXPECT_EQ(Variant(9.2e18).ToInt64(), 9200000000000000000);
    EXPECT_EQ(Variant(-4.5).ToInt64(), -4);
    EXPECT_EQ(Variant::FromCurrency(INT64_MAX).ToInt64(), 922337203685478); // .5807 rounds up
    // The limit is about 9.22e18, so 9.2e18 above still fits and 9.3e18 does not.
    EXPECT_THROW(Variant(9.3e18).ToInt64(), EVariantError);
    EXPECT_THROW(Variant(std::numeric_limits<uint64_t>::max()).ToInt64(), EVariantError);
    // An unsigned value is refused for its size and not for its kind: the largest signed value
    // still converts.
    EXPECT_EQ(Variant(uint64_t(INT64_MAX)).ToInt64(), INT64_MAX);
}

// A text counts as a boolean if it says true or false, in either case and with blanks around it,
// or if it reads as a number. Neither "yes" nor an empty text does, while an empty variant is
// simply False.
TEST(Variant, ToBoolTextAndNumbers)
{
    struct Row
    {
        const char *name;
        Variant v;
        std::optional<bool> expected;
    } rows[] = {
        {"text true", Variant("true"), true},
        {"text FALSE", Variant("FALSE"), false},
        {"text with blanks", Variant(" True "), true},
        {"text 0", Variant("0"), false},
        {"text 2.5", Variant("2.5"), true},
        {"text -1", Variant("-1"), true},
        {"text yes", Variant("yes"), std::nullopt},
        {"empty text", Variant(""), std::nullopt},
        {"empty", Variant(), false},
        {"int 0", Variant(0), false},
        {"double 0.1", Variant(0.1), true},
        {"currency", Variant::FromCurrency(1), true},
        {"True", Variant(true), true},
        {"null", Variant::Null(), std::nullopt},
    };
    // Any value other than zero is True, with no rounding first: currency 1 is 0.0001 and 0.1 is
    // below one half, and both would turn into 0 as integers.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.expected)
            EXPECT_EQ(r.v.ToBool(FormatSettings::Invariant()), *r.expected);
        else
            EXPECT_THROW(r.v.ToBool(FormatSettings::Invariant()), EVariantError);
    }
}

TEST(Variant, ToDateReadsDayCountsAndDateTexts)
{
    const FormatSettings fs = FormatSettings::Invariant();
    // A date is a count of days, with the time of day as its fraction, so a number passes through
    // unchanged.
    EXPECT_EQ(Variant(45000.25).ToDate(fs), 45000.25);
    EXPECT_EQ(Variant(45000).ToDate(fs), 45000.0);
    EXPECT_EQ(Variant().ToDate(fs), 0.0);
    EXPECT_EQ(Variant("31/01/2023").ToDate(fs), EncodeDate(2023, 1, 31));
    // 18:00 is 18/24 of a day, hence 0.75.
    EXPECT_EQ(Variant("31/01/2023 18:00").ToDate(fs), EncodeDate(2023, 1, 31) + 0.75);
    EXPECT_THROW(Variant("45000").ToDate(fs), EVariantError); // a number in a text is no date
    // The day must exist in its month; it is not carried over into March.
    EXPECT_THROW(Variant("31/02/2023").ToDate(fs), EVariantError);
    EXPECT_EQ(errorOf([&] { Variant::Null().ToDate(fs); }),
              QStringLiteral("No se pudo convertir una variante de tipo (Null) al tipo (Date)"));
}

TEST(Variant, ToStringByKind)
{
    const FormatSettings point = FormatSettings::Invariant();
    const FormatSettings comma = decimalComma();
    const TDateTime day = EncodeDate(2023, 1, 31);
    struct Row
    {
        const char *name;
        Variant v;
        // Kept by reference, as in the number table, to the two locals above.
        const FormatSettings &fs;
        // UTF-8 text, decoded at the comparison.
        const char *expected;
    } rows[] = {
        {"empty", Variant(), point, ""},
        {"int32", Variant(-7), point, "-7"},
        {"int64 min", Variant(std::numeric_limits<int64_t>::min()), point, "-9223372036854775808"},
        {"uint64 max", Variant(std::numeric_limits<uint64_t>::max()), point,
         "18446744073709551615"},
        {"double", Variant(2.5), point, "2.5"},
        {"double, comma", Variant(2.5), comma, "2,5"},
        {"double, whole", Variant(100.0), point, "100"},
        {"double, 15 digits", Variant(0.1 + 0.2), point, "0.3"},
        {"single", Variant(0.1f), point, "0.1"},
        {"currency", Variant::FromCurrency(12345), point, "1.2345"},
        {"currency, comma", Variant::FromCurrency(35000), comma, "3,5"},
        {"currency, negative whole", Variant::FromCurrency(-50000), point, "-5"},
        {"currency, largest", Variant::FromCurrency(INT64_MAX), point, "922337203685477.5807"},
        {"currency, smallest", Variant::FromCurrency(INT64_MIN), point, "-922337203685477.5808"},
        {"True", Variant(true), point, "True"},
        {"False", Variant(false), point, "False"},
        {"text", Variant(" a "), point, " a "},
        {"date", Variant::FromDate(day), point, "31/01/2023"},
        {"date and time", Variant::FromDate(day + 0.4375), point, "31/01/2023 10:30:00"},
    };
    // 0.1 + 0.2 is 0.30000000000000004 as a double and prints as 0.3 at 15 digits. A single needs
    // fewer digits, since 0.1f widened to double would show as 0.100000001490116. The smallest
    // currency has no positive counterpart in 64 bits, so its sign cannot be dropped by plain
    // negation. The time is printed only if there is one: 0.4375 of a day is 10.5 hours, or
    // 10:30:00.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.v.ToString(r.fs), QString::fromUtf8(r.expected));
    }
    // Null has no text, unlike an empty variant, which gives an empty one.
    EXPECT_THROW(Variant::Null().ToString(), EVariantError);
    EXPECT_THROW(Variant::Array(1).ToString(), EVariantError);
}

TEST(Variant, CompareAcrossKinds)
{
    // VarCompare takes no settings, so the separators and the date order come from those in force;
    // this fixes them until the test ends.
    ScopedFormatSettings regional(FormatSettings::Invariant());
    struct Row
    {
        const char *name;
        Variant a, b;
        // The exact result for a against b: -1, 0 or 1.
        int expected;
    } rows[] = {
        {"int16 5 = int64 5", Variant(int16_t(5)), Variant(5L), 0},
        {"int64 5 = double 5", Variant(5L), Variant(5.0), 0},
        {"byte 5 = int32 5", Variant(uint8_t(5)), Variant(5), 0},
        {"single 0.5 = double 0.5", Variant(0.5f), Variant(0.5), 0},
        {"currency 5 = int 5", Variant::FromCurrency(50000), Variant(5), 0},
        {"currency 5 = double 5", Variant::FromCurrency(50000), Variant(5.0), 0},
        {"currency 0.0001 > int 0", Variant::FromCurrency(1), Variant(0), 1},
        {"currency max < int64 max", Variant::FromCurrency(INT64_MAX), Variant(INT64_MAX), -1},
        {"2^53+1 > double 2^53", Variant((1LL << 53) + 1), Variant(9007199254740992.0), 1},
        {"uint64 max > -1", Variant(std::numeric_limits<uint64_t>::max()), Variant(-1), 1},
        {"date = double", Variant::FromDate(45000), Variant(45000.0), 0},
        {"True = -1", Variant(true), Variant(-1), 0},
        {"False (0) > True (-1)", Variant(false), Variant(true), 1},
        {"a vs A", Variant("a"), Variant("A"), 1},
        {"abc < abd", Variant("abc"), Variant("abd"), -1},
        {"text 10 < text 9", Variant("10"), Variant("9"), -1},
        {"text 10 > number 9", Variant("10"), Variant(9), 1},
        {"number 9 < text 10", Variant(9), Variant("10"), -1},
        {"text with blanks = 5", Variant(" 5 "), Variant(5), 0},
        {"text = currency", Variant("1.2345"), Variant::FromCurrency(12345), 0},
        {"text date = date", Variant("31/01/2023"), Variant::FromDate(EncodeDate(2023, 1, 31)), 0},
        {"empty = 0", Variant(), Variant(0), 0},
        {"empty < 1", Variant(), Variant(1), -1},
        {"empty = empty text", Variant(), Variant(""), 0},
        {"empty < a", Variant(), Variant("a"), -1},
        {"empty = empty", Variant(), Variant(), 0},
        {"null = null", Variant::Null(), Variant::Null(), 0},
        {"null < empty", Variant::Null(), Variant(), -1},
        {"null < minimum", Variant::Null(), Variant(-1e308), -1},
        {"text > null", Variant(""), Variant::Null(), 1},
    };
    // Numbers of different kinds must not meet as doubles: 2^53+1 would round to 2^53 and look
    // equal. Nor may raw values be compared: the largest currency and the largest int64 share
    // their bits, but the currency is 10000 times smaller. Two texts compare as texts, so 10 comes
    // before 9; against a number the text is read as a number, so 10 is greater than 9.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(VarCompare(r.a, r.b), r.expected);
        // Swapping the sides must only turn the sign, which also runs each mixed pair with its
        // kinds the other way round.
        EXPECT_EQ(VarCompare(r.b, r.a), -r.expected);
        EXPECT_EQ(r.a == r.b, r.expected == 0);
        EXPECT_EQ(r.a < r.b, r.expected < 0);
    }
    // Next to a number the text has to be a number too; there is no fallback to comparing texts.
    EXPECT_THROW(VarCompare(Variant("abc"), Variant(5)), EVariantError);
    EXPECT_THROW(VarCompare(Variant::Array(1), Variant(1)), EVariantError);
    // Null sorts below the other kinds tried above, but an array is refused even against Null.
    EXPECT_THROW(VarCompare(Variant::Null(), Variant::Array(1)), EVariantError);
}

TEST(Variant, ArrayCopiesAreIndependent)
{
    // The third element is an array itself, so that the copies are tested at two levels.
    Variant a(QList<Variant>{Variant(1), Variant(2), Variant(QList<Variant>{Variant("x")})});
    Variant b = a;
    b[1] = Variant(20);
    // A write two levels down must separate the inner array as well, or a would see the "y".
    b[2][0] = Variant("y");
    EXPECT_EQ(a[1].ToInt32(), 2);
    EXPECT_EQ(a[2][0].ToString(), QStringLiteral("x"));
    EXPECT_EQ(b[1].ToInt32(), 20);
    EXPECT_EQ(b[2][0].ToString(), QStringLiteral("y"));

    // Writing through the original leaves an earlier copy alone too.
    Variant c = a;
    // The element may change its kind; c was copied before this write and keeps its 1.
    a[0] = Variant::Null();
    EXPECT_EQ(c[0].ToInt32(), 1);
    EXPECT_TRUE(a[0].IsNull());

    Variant d;
    // Assignment to an existing variant is a path of its own, apart from the copy constructor used
    // above.
    d = c;
    d[2] = Variant(3.5);
    // d put a number in place of its nested array, while c still holds the array.
    EXPECT_TRUE(c[2].IsArray());
    EXPECT_EQ(c.ArrayLength(), 3);
    EXPECT_EQ(c.Elements().size(), 3);
}

TEST(Variant, ArrayIndexAndKindErrors)
{
    Variant a = Variant::Array(3);
    EXPECT_EQ(a.ArrayLength(), 3);
    // New elements are Empty and not Null.
    EXPECT_TRUE(a[0].IsEmpty());
    // The const reference selects the const index operator, which needs the same bounds check as
    // the writable one.
    const Variant &ca = a;
    EXPECT_TRUE(ca[2].IsEmpty());
    EXPECT_THROW(a[3], EIndexError);
    EXPECT_THROW(a[-1], EIndexError);
    EXPECT_THROW(ca[3], EIndexError);
    EXPECT_EQ(Variant::Array(0).ArrayLength(), 0);
    // With no elements even index 0 is out of range.
    EXPECT_THROW(Variant::Array(0)[0], EIndexError);
    // A negative length is an EVariantError, not an index error.
    EXPECT_THROW(Variant::Array(-1), EVariantError);

    // On a variant that is not an array the kind is what counts, so even index 0 gives
    // EVariantError and not EIndexError.
    Variant five(5);
    EXPECT_THROW(five.ArrayLength(), EVariantError);
    EXPECT_THROW(five[0], EVariantError);
    EXPECT_THROW(five.Elements(), EVariantError);
    EXPECT_THROW(five.RawString(), EVariantError);
    EXPECT_THROW(Variant("5").RawInt(), EVariantError);
    try {
        (void)a[7];
        FAIL() << "no error";
    } catch (const EIndexError &e) {
        // The message gives the index asked for and the valid range, 0..2 for three elements.
        EXPECT_EQ(e.Message(), QStringLiteral("Índice de matriz fuera de los límites: 7 (0..2)"));
    }
}
