/*
 * Checks the XML data packet both ways, as text loaded into a dataset and as a dataset saved to
 * text. Loading creates the fields from the packet's metadata, or fills the fields a dataset
 * already declares, and leaves the dataset open with nothing pending. The round trips compare
 * types and exact values, with inputs chosen so that a detour through floating point or a missing
 * escape would show. What cannot be represented exactly is refused with a database error, and a
 * refused load leaves the dataset closed.
 */
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace data;
using rtl::Variant;

namespace {

// The error list packet as the application server sends it.
const char *const errorPacket =
    R"(<?xml version="1.0" standalone="yes"?>)"
    R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
    R"(<FIELD attrname="TEX_EROR" fieldtype="bin.hex" SUBTYPE="Text" WIDTH="1"/>)"
    R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)"
    R"(<ROW TEX_EROR="Error 1&#13;&#10;segunda l&#237;nea"/><ROW/>)"
    R"(<ROW RowState="4" TEX_EROR="&lt;b&gt;7:&lt;/b&gt;  Not found"/>)"
    R"(</ROWDATA></DATAPACKET>)";

// Walks the whole dataset and leaves the cursor at its end. A null is written as "<null>", which
// keeps it apart from an empty text.
QStringList column(TDataSet &ds, const QString &name)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << (ds.FieldByName(name)->IsNull() ? QStringLiteral("<null>")
                                               : ds.FieldByName(name)->AsString());
    return out;
}

} // namespace

TEST(DataPacket, LoadsTheErrorListPacket)
{
    TDataSet aux;
    LoadFromXml(aux, QString::fromUtf8(errorPacket));
    ASSERT_TRUE(aux.Active());
    ASSERT_EQ(aux.FieldCount(), 1);
    EXPECT_EQ(aux.Field(0)->DataType(), ftMemo);
    // The character references have become a real line break and an accented letter, and the
    // markup in the third row is plain text again. The row without attributes loads as null.
    // RowState is accepted although no field has that name, and it does not make the row a pending
    // change.
    EXPECT_EQ(column(aux, QStringLiteral("TEX_EROR")),
              QStringList({QStringLiteral("Error 1\r\nsegunda línea"), QStringLiteral("<null>"),
                           QStringLiteral("<b>7:</b>  Not found")}));
    EXPECT_FALSE(aux.UpdatesPending());
    aux.First();
    EXPECT_EQ(aux.RecNo(), 1);

    // Declared fields keep their type; the packet's text goes into them.
    TDataSet declared;
    // The name differs from the packet's only in case and must still match, and a string field
    // must take text that the packet declares as a memo.
    TField *text = declared.AddField(QStringLiteral("tex_eror"), ftString, 1024);
    LoadFromXml(declared, QString::fromUtf8(errorPacket));
    EXPECT_EQ(declared.FieldByName(QStringLiteral("TEX_EROR")), text);
    EXPECT_EQ(declared.RecordCount(), 3);
}

TEST(DataPacket, RoundTripKeepsTypesAndValues)
{
    TDataSet src;
    src.AddField(QStringLiteral("TEX_EROR"), ftMemo);
    src.AddField(QStringLiteral("NOM"), ftString, 30, true);
    src.AddField(QStringLiteral("COD"), ftSmallint);
    src.AddField(QStringLiteral("NUM"), ftInteger);
    src.AddField(QStringLiteral("BIG"), ftLargeint);
    src.AddField(QStringLiteral("VAL"), ftFloat);
    src.AddField(QStringLiteral("AMT"), ftBCD);
    src.AddField(QStringLiteral("FEC"), ftDate);
    src.AddField(QStringLiteral("HOR"), ftDateTime);
    src.AddField(QStringLiteral("ACT"), ftBoolean);
    src.AddField(QStringLiteral("BIN"), ftBlob);
    src.AddField(QStringLiteral("FIX"), ftFixedChar, 1);
    src.CreateDataSet();
    // Mixes what a careless writer would spoil: line breaks, a tab, both kinds of quotes, markup,
    // and characters beyond Latin-1, one of them a surrogate pair. The literal "&amp;" must come
    // back as those five characters and not as a single ampersand.
    const QString memo = QString::fromUtf8("línea 1\r\nlínea \"2\" <b>&amp;</b> & 'q'\tñ€😀");
    const rtl::TDateTime when = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 500);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a conversion through floating
    // point would change it. The currency is given as the amount times 10,000: -12345678 stands
    // for -1234.5678.
    src.AppendRecord({memo, "Bogotá", int16_t(-5), 70000, 9007199254740993LL, 0.1,
                      Variant::FromCurrency(-12345678),
                      Variant::FromDate(rtl::EncodeDate(1899, 12, 1)), Variant::FromDate(when),
                      true, QString::fromLatin1("\x00\x01\xff", 3), "A"});
    src.AppendRecord({Variant::Null(), ""}); // everything else null
    // COD is -5 in the first row and null in the second, so the filter shows one row of two. The
    // reload below must still find both.
    src.SetFilter(QStringLiteral("COD < 0"));
    src.SetFiltered(true); // saving ignores the filter
    ASSERT_EQ(src.RecordCount(), 1);

    const QString xml = SaveToXml(src);
    EXPECT_TRUE(xml.startsWith(QStringLiteral(R"(<?xml version="1.0" standalone="yes"?>)")));
    EXPECT_TRUE(xml.contains(
        QStringLiteral(R"(<FIELD attrname="TEX_EROR" fieldtype="bin.hex" SUBTYPE="Text")")));
    // Value texts, written by hand.
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(HOR="20240229T13:45:30500")"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(FEC="18991201")")));
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(AMT="-1234.5678")")));
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(ACT="TRUE")")));
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(VAL="0.1")")));
    // The bytes 00, 01 and FF are written in Base64. Their 24 bits split into the values 0, 0, 7
    // and 63, which are the letters A, A, H and the slash.
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(BIN="AAH/")")));
    // The line break has to be written as character references, because an XML reader turns a raw
    // one inside an attribute into a space.
    EXPECT_TRUE(xml.contains(QStringLiteral("&#13;&#10;")));

    TDataSet dst;
    LoadFromXml(dst, xml);
    ASSERT_EQ(dst.FieldCount(), src.FieldCount());
    for (int i = 0; i < src.FieldCount(); ++i) {
        SCOPED_TRACE(src.Field(i)->FieldName().toStdString());
        EXPECT_EQ(dst.Field(i)->FieldName(), src.Field(i)->FieldName());
        EXPECT_EQ(dst.Field(i)->DataType(), src.Field(i)->DataType());
        EXPECT_EQ(dst.Field(i)->Size(), src.Field(i)->Size());
        EXPECT_EQ(dst.Field(i)->Required(), src.Field(i)->Required());
    }
    ASSERT_EQ(dst.RecordCount(), 2);
    dst.First();
    EXPECT_EQ(dst.Field(0)->AsString(), memo);
    EXPECT_EQ(dst.Field(1)->AsString(), QStringLiteral("Bogotá"));
    // The value alone would not show a widened type, so the test also asks that the smallint comes
    // back as a 16-bit integer.
    EXPECT_EQ(dst.Field(2)->Value().Type(), rtl::VarType::Int16);
    EXPECT_EQ(dst.Field(2)->AsInteger(), -5);
    EXPECT_EQ(dst.Field(3)->AsInteger(), 70000);
    EXPECT_EQ(dst.Field(4)->AsLargeInt(), 9007199254740993LL);
    // Exact equality is intended: the text "0.1" must be read back as the same double that was
    // saved.
    EXPECT_EQ(dst.Field(5)->AsFloat(), 0.1);
    EXPECT_EQ(dst.Field(6)->Value().RawCurrency(), -12345678);
    EXPECT_EQ(dst.Field(7)->AsDateTime(), rtl::EncodeDate(1899, 12, 1));
    EXPECT_EQ(dst.Field(8)->AsDateTime(), when);
    EXPECT_TRUE(dst.Field(9)->AsBoolean());
    EXPECT_EQ(dst.Field(10)->AsString(), QString::fromLatin1("\x00\x01\xff", 3));
    EXPECT_EQ(dst.Field(11)->AsString(), QStringLiteral("A"));
    dst.Next();
    EXPECT_TRUE(dst.Field(0)->IsNull());
    EXPECT_EQ(dst.Field(1)->AsString(), QString()); // an empty text stays a text
    EXPECT_FALSE(dst.Field(1)->IsNull());
    for (int i = 2; i < dst.FieldCount(); ++i)
        EXPECT_TRUE(dst.Field(i)->IsNull()) << i;
}

TEST(DataPacket, FixedPointValuesReloadWhatWasSavedWithinTheFieldsLimits)
{
    // What the field holds, at and near its limits, saves and loads back.
    TDataSet src;
    TField *amount = src.AddField(QStringLiteral("AMT"), ftBCD);
    src.CreateDataSet();
    // The raw values are amounts times 10^4 in a signed 64-bit integer. Besides the two limits
    // there is -4611686018427387905, which is -(2^62 + 1): a double would round it, so it survives
    // only if the text is handled as an integer.
    const int64_t held[] = {INT64_MAX, INT64_MIN, 5000000000000000000, -4611686018427387905, 1, 0};
    for (int64_t v : held)
        src.AppendRecord({Variant::FromCurrency(v)});
    src.Append();
    // Scaled by 10^4 this is 9223372036854780000, beyond the largest 64-bit value,
    // 9223372036854775807. One unit less gives 9223372036854770000 and fits. The refusal leaves
    // the appended row open, so the next line can set a valid value in it.
    EXPECT_THROW(amount->SetAsFloat(922337203685478.0), rtl::EDatabaseError);
    amount->SetAsFloat(922337203685477.0); // within the limits once scaled
    src.Post();
    EXPECT_EQ(amount->Value().RawCurrency(), 9223372036854770000);

    TDataSet dst;
    LoadFromXml(dst, SaveToXml(src));
    ASSERT_EQ(dst.RecordCount(), src.RecordCount());
    for (src.First(), dst.First(); !src.Eof(); src.Next(), dst.Next())
        EXPECT_EQ(dst.Field(0)->Value().RawCurrency(), src.Field(0)->Value().RawCurrency());

    // Packet texts: scaled and rounded (half to even) first, then checked.
    const QString head = QStringLiteral(R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                                        R"(<FIELD attrname="AMT" fieldtype="fixed" DECIMALS="4"/>)"
                                        R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW AMT=")");
    const QString tail = QStringLiteral(R"("/></ROWDATA></DATAPACKET>)");
    // Rounding comes before the check, which decides the cases at the edge.
    // "922337203685477.58074" scales to a value ending in 5807.4, rounds down to the maximum and
    // is accepted. "-922337203685477.58085" is a tie that goes to the even 5808, which is exactly
    // the minimum.
    const struct
    {
        const char *text;
        std::optional<int64_t> scaled; // none: refused
    } rows[] = {
        {"922337203685478", std::nullopt}, // 10^4 times it passes 2^63
        {"922337203685477.5807", INT64_MAX},
        {"922337203685477.58074", INT64_MAX},
        {"922337203685477.58075", std::nullopt}, // the tie rounds to the even ...5808
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", INT64_MIN},
        {"-922337203685477.58085", INT64_MIN},
        {"-922337203685477.5809", std::nullopt},
        {"500000000000000", 5000000000000000000},
        {"461168601842738.7905", 4611686018427387905},
        {"0.00005", 0},
        {"0.00015", 2},
        {"-0.00015", -2},
        {"00000000000000000000000000000000012.5", 125000},
        {"1000000000000000000000000000000000000000", std::nullopt},
    };
    // The small amounts show the ties: "0.00005" scales to 0.5 and gives 0, while "0.00015" scales
    // to 1.5 and gives 2. Size is judged by value and not by the number of digits, so the long run
    // of zeros before 12.5 does no harm and the result is 125000.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        TDataSet ds;
        const QString xml = head + QLatin1String(row.text) + tail;
        if (!row.scaled) {
            EXPECT_THROW(LoadFromXml(ds, xml), rtl::EDatabaseError);
            continue;
        }
        LoadFromXml(ds, xml);
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.Field(0)->Value().RawCurrency(), *row.scaled);
    }
}

TEST(DataPacket, SavingRefusesCharactersXmlCannotHold)
{
    TDataSet ds;
    ds.AddField(QStringLiteral("TXT_ERRO"), ftMemo);
    ds.CreateDataSet();
    // XML 1.0 does not allow the character U+0001 even as a reference, so no escape can save it.
    // Refusing is the only way to avoid a packet that could not be loaded again.
    ds.AppendRecord({QString::fromLatin1("a\x01z")});
    EXPECT_THROW(SaveToXml(ds), rtl::EDatabaseError);
    // A closed dataset is refused with the same exception type, instead of giving a packet without
    // rows.
    ds.Close();
    EXPECT_THROW(SaveToXml(ds), rtl::EDatabaseError);
}

TEST(DataPacket, MalformedPacketsAreRefusedAndLeaveTheDataSetClosedAndEmpty)
{
    const QString head = QStringLiteral(R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                                        R"(<FIELD attrname="N" fieldtype="i2"/>)"
                                        R"(<FIELD attrname="D" fieldtype="date"/>)"
                                        R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)");
    const QString tail = QStringLiteral("</ROWDATA></DATAPACKET>");
    QString laughs = QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE DATAPACKET [)"
                                    R"(<!ENTITY a "aaaaaaaaaaaaaaaa">)");
    // Each entity from b to k repeats the one before it 16 times. k would therefore expand to
    // 16^10 copies of the 16 letters in a, about 1.8 * 10^13 characters, from a text of a few
    // kilobytes. The load must be refused without building that text.
    for (char c = 'b'; c <= 'k'; ++c)
        laughs += QStringLiteral("<!ENTITY %1 \"%2\">")
                      .arg(QChar(c))
                      .arg(QStringLiteral("&%1;").arg(QChar(c - 1)).repeated(16));
    laughs += QStringLiteral("]>") + head + QStringLiteral(R"(<ROW N="1" D="&k;"/>)") + tail;

    // Rows built on head share its two columns, a 16-bit integer N and a date D, so each can
    // differ from a valid packet in one point. For example, 70000 is a proper number but exceeds
    // 32767, and 20230229 has the right shape but 2023 is no leap year.
    const struct
    {
        const char *name;
        QString xml;
    } rows[] = {
        {"empty", QString()},
        {"not XML", QStringLiteral("TEX_EROR=hola")},
        {"truncated", head},
        {"other root", QStringLiteral("<ROOT/>")},
        {"entity expansion", laughs},
        {"undeclared entity", head + QStringLiteral(R"(<ROW N="&x;"/>)") + tail},
        {"unknown field type",
         QStringLiteral(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="N" fieldtype="nested"/>)"
                        R"(</FIELDS></METADATA><ROWDATA/></DATAPACKET>)")},
        {"repeated field",
         QStringLiteral(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="N" fieldtype="i2"/>)"
                        R"(<FIELD attrname="N" fieldtype="i4"/></FIELDS></METADATA><ROWDATA/>)"
                        R"(</DATAPACKET>)")},
        {"field name no row attribute can carry",
         QStringLiteral(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="A B" fieldtype="i2"/>)"
                        R"(</FIELDS></METADATA><ROWDATA/></DATAPACKET>)")},
        {"negative width",
         QStringLiteral(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="S" fieldtype="string")"
                        R"( WIDTH="-1"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>)")},
        {"text that is not a number", head + QStringLiteral(R"(<ROW N="abc"/>)") + tail},
        {"number beyond its field", head + QStringLiteral(R"(<ROW N="70000"/>)") + tail},
        {"date in another shape", head + QStringLiteral(R"(<ROW D="2024-02-29"/>)") + tail},
        {"impossible date", head + QStringLiteral(R"(<ROW D="20230229"/>)") + tail},
        {"unknown column", head + QStringLiteral(R"(<ROW X="1"/>)") + tail},
        {"stray text", head + QStringLiteral("hola") + tail},
        {"nested row", head + QStringLiteral(R"(<ROW N="1"><ROW/></ROW>)") + tail},
        {"a second root", head + tail + QStringLiteral("<DATAPACKET/>")},
        {"mismatched tags", head + QStringLiteral("</FIELDS>") + tail},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TDataSet ds;
        // A good packet goes in first, so the dataset is open with one row when the bad one
        // arrives. The checks after the failure then show that neither the old row nor the old
        // fields survive.
        LoadFromXml(ds, head + QStringLiteral(R"(<ROW N="1" D="20240101"/>)") + tail);
        ASSERT_EQ(ds.RecordCount(), 1);
        try {
            LoadFromXml(ds, row.xml);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Paquete de datos XML no válido: ")))
                << e.Message().toStdString();
            // The prefix may appear only once, so an error raised while reading a value must not
            // be wrapped again on its way out.
            EXPECT_EQ(e.Message().count(QStringLiteral("Paquete de datos")), 1);
        }
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.FieldCount(), 0);
    }

    // Declared fields must all be in the packet.
    TDataSet declared;
    // The packet offers N and D but no TEX_EROR. Unlike the fields that a load created itself,
    // which are gone after a failure, these two were declared by the program and must remain.
    declared.AddField(QStringLiteral("N"), ftSmallint);
    declared.AddField(QStringLiteral("TEX_EROR"), ftMemo);
    EXPECT_THROW(LoadFromXml(declared, head + tail), rtl::EDatabaseError);
    EXPECT_FALSE(declared.Active());
    EXPECT_EQ(declared.FieldCount(), 2);
}
