/*
 * Checks an in-memory dataset's cursor, editing, filtering, searching, field conversion and
 * opening. The country tests start from a fresh set of four records, and their helper collects
 * names by walking from first to last, so it shows just what navigation and the filter let
 * through. The later tests build their own datasets, one of them through a subclass that fetches
 * rows on open and can fail halfway. Call order matters throughout: fields are added before
 * creation, and values are accepted only between Edit, Insert or Append and the Post or Cancel
 * that ends it.
 */
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using namespace data;
using rtl::Variant;

namespace {

// Countries as the lookup datasets hold them: code 0 is a placeholder row.
class DataSetCountries : public testing::Test
{
protected:
    // Runs before each test of the fixture, so a test may edit or delete records without affecting
    // the next one. The fields have to be added before CreateDataSet, because AddField throws once
    // the dataset exists.
    void SetUp() override
    {
        ds.setObjectName(QStringLiteral("QryPais"));
        ds.AddField(QStringLiteral("cod_pais"), ftSmallint);
        ds.AddField(QStringLiteral("nom_pais"), ftString, 40);
        ds.AddField(QStringLiteral("ind_pais"), ftInteger);
        ds.CreateDataSet();
        // The codes run 0, 57, 58, 51, which is not sorted, so a list of names in this order shows
        // that records keep the order they were appended in.
        ds.AppendRecord({int16_t(0), "SIN PAIS", 0});
        ds.AppendRecord({int16_t(57), "Colombia", 1});
        ds.AppendRecord({int16_t(58), "Venezuela", 1});
        ds.AppendRecord({int16_t(51), "Perú", 2});
    }

    // Moves the cursor and leaves it at the end, so checks of the current position must come
    // before a call. The loop counts on Eof staying false when Next lands on the last record and
    // turning true on the Next after it; otherwise the fourth name would be lost.
    QStringList names()
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("nom_pais"))->AsString();
        return out;
    }

    TDataSet ds;
};

} // namespace

TEST_F(DataSetCountries, NavigatesWithThePlatformsBofEofRules)
{
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Prior(); // already at the start
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    // The field was added in lower case, so this also shows that names are found whatever their
    // case.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_PAIS"))->AsString(), QStringLiteral("Colombia"));
    // Last sets Eof while record 4 is still current, so its fields stay readable. Arriving there
    // through Next alone does not set it.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Next(); // stays on the last record
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.Field(1)->AsString(), QStringLiteral("Perú"));
    // Record numbers start at 1, so 3 is Venezuela with code 58.
    ds.SetRecNo(3);
    EXPECT_EQ(ds.Field(0)->AsInteger(), 58);
    EXPECT_EQ(names(), QStringList({"SIN PAIS", "Colombia", "Venezuela", "Perú"}));
}

TEST_F(DataSetCountries, EmptyDataSetHasBothEndsAndNullFields)
{
    // Removes the records but keeps the dataset open with its fields, which is why Field(0) can
    // still be read and gives null. With record numbers starting at 1, RecNo 0 means there is no
    // current record.
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.Field(0)->Value().IsNull());
    EXPECT_EQ(ds.Field(1)->AsString(), QString());
    EXPECT_THROW(ds.Delete(), rtl::EDatabaseError);
}

TEST_F(DataSetCountries, EditPostsOrCancels)
{
    // Puts the cursor on Venezuela; the edits and field reads below work on that current record.
    ds.Locate(QStringLiteral("cod_pais"), 58);
    ds.Edit();
    ds.FieldByName(QStringLiteral("nom_pais"))->SetAsString(QStringLiteral("Venezuela (RB)"));
    ds.Cancel();
    EXPECT_EQ(ds.Field(1)->AsString(), QStringLiteral("Venezuela"));

    ds.Edit();
    ds.Field(1)->SetAsString(QStringLiteral("Venezuela (RB)"));
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Next(); // navigation posts the edit
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(names(), QStringList({"SIN PAIS", "Colombia", "Venezuela (RB)", "Perú"}));

    // Outside edit and insert the fields refuse values.
    EXPECT_THROW(ds.Field(1)->SetAsString(QStringLiteral("x")), rtl::EDatabaseError);
    // The edit was already posted by Next and the dataset is browsing again, so there is nothing
    // to post.
    EXPECT_THROW(ds.Post(), rtl::EDatabaseError);
}

TEST_F(DataSetCountries, InsertGoesBeforeTheCurrentRecordAndCancelLeavesNothing)
{
    // Colombia is record 2 here. The inserted record takes number 2 and pushes Colombia to 3, so
    // RecNo is still 2 after the post.
    ds.SetRecNo(2);
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    // A new record starts with null fields instead of a copy of the record it was inserted before.
    EXPECT_TRUE(ds.Field(0)->IsNull());
    ds.Field(0)->SetAsInteger(1);
    ds.Field(1)->SetAsString(QStringLiteral("Estados Unidos"));
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(names(),
              QStringList({"SIN PAIS", "Estados Unidos", "Colombia", "Venezuela", "Perú"}));

    // The count was 4 and the posted insert made it 5. The cancelled append must take its
    // half-filled record away again, leaving 5.
    ds.Append();
    ds.Field(1)->SetAsString(QStringLiteral("Chile"));
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(DataSetCountries, DeleteMovesToTheNextRecordOrThePreviousAtTheEnd)
{
    // Deleting Colombia at 2 makes Venezuela current. Deleting Perú, the last record, has no next
    // one to move to, so the cursor falls back to Venezuela.
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(ds.Field(1)->AsString(), QStringLiteral("Venezuela"));
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.Field(1)->AsString(), QStringLiteral("Venezuela"));
    EXPECT_EQ(names(), QStringList({"SIN PAIS", "Venezuela"}));
    // Has no Next, because Delete already moves on to the following record and a Next would skip
    // one. The loop ends when the dataset is empty, since Eof is then true.
    for (ds.First(); !ds.Eof();)
        ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(DataSetCountries, FilterHidesRecordsFromNavigationCountAndLocate)
{
    // Setting the text alone hides nothing; the filter takes effect while Filtered is on. The two
    // may be set in either order.
    ds.SetFilter(QStringLiteral("cod_pais > 0"));
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(names(), QStringList({"Colombia", "Venezuela", "Perú"}));
    // Code 0 is in the dataset but hidden by the filter, so the search must miss it.
    EXPECT_FALSE(ds.Locate(QStringLiteral("cod_pais"), 0));
    EXPECT_TRUE(ds.Locate(QStringLiteral("cod_pais"), 51));

    // A record edited out of the filter disappears from view.
    ds.Edit();
    // Perú goes from 51 to 0 and fails "cod_pais > 0", so the visible count drops from 3 to 2.
    // Switching the filter off below brings back all 4, which shows that the record was hidden and
    // not deleted.
    ds.Field(0)->SetAsInteger(0);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);

    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(DataSetCountries, FilterExpressions)
{
    // The two rows on precedence differ only in parentheses. Without them, "ind_pais = 1 and
    // cod_pais = 58" is taken first and code 0 is added to it, giving two names; with them, code 0
    // fails the final "cod_pais = 58" and only Venezuela is left. Field names and keywords ignore
    // case while quoted texts do not, and an empty filter lets all records through.
    const struct
    {
        const char *filter;
        QStringList expected;
    } rows[] = {
        {"cod_pais > 0", {"Colombia", "Venezuela", "Perú"}},
        {"COD_PAIS >= 57 and Ind_Pais = 1", {"Colombia", "Venezuela"}},
        {"cod_pais = 0 OR cod_pais = 51", {"SIN PAIS", "Perú"}},
        // AND binds tighter than OR.
        {"cod_pais = 0 or ind_pais = 1 and cod_pais = 58", {"SIN PAIS", "Venezuela"}},
        {"(cod_pais = 0 or ind_pais = 1) and cod_pais = 58", {"Venezuela"}},
        {"not (cod_pais <= 57)", {"Venezuela"}},
        {"nom_pais = 'Perú'", {"Perú"}},
        {"nom_pais = 'perú'", {}},
        {"cod_pais > 70000", {}},
        {"cod_pais <> -1.5", {"SIN PAIS", "Colombia", "Venezuela", "Perú"}},
        {"", {"SIN PAIS", "Colombia", "Venezuela", "Perú"}},
    };
    // Switched on before the loop so that each SetFilter applies at once, replacing the filter of
    // the row before.
    ds.SetFiltered(true);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.filter);
        ds.SetFilter(QString::fromUtf8(row.filter));
        EXPECT_EQ(names(), row.expected);
    }
}

TEST_F(DataSetCountries, FilterTextIsCheckedWhenItComesIntoForce)
{
    // Covers a missing operand, a dangling operator, an unknown field, an unclosed quote, an
    // unclosed parenthesis, an unknown operator and a comparison that does not start with the
    // field.
    const char *bad[] = {"cod_pais >",       "cod_pais > 0 and", "no_such_field = 1",
                         "nom_pais = 'open", "(cod_pais > 0",    "cod_pais ! 3",
                         "5 = cod_pais"};
    // With Filtered on and the dataset open, SetFilter itself checks the text and throws.
    ds.SetFiltered(true);
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ds.SetFilter(QString::fromUtf8(text)), rtl::EDatabaseError);
        EXPECT_EQ(ds.RecordCount(), 4); // the previous (empty) filter stays
    }

    ds.Close();
    // Filtered is still on from above, so the bad text is stored now and makes the next Open fail.
    ds.SetFilter(QStringLiteral("nope > 1")); // not checked while closed
    EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
    EXPECT_FALSE(ds.Active());
    ds.SetFilter(QStringLiteral("cod_pais > 0"));
    ds.Open(); // the in-memory records survived the failed open
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(DataSetCountries, NullFieldsFailComparisonsButMatchNull)
{
    // Adds a fifth record whose code is null. All four other codes are below 100, so "cod_pais <
    // 100" finds 4 and leaves the null one out.
    ds.Append();
    ds.Field(1)->SetAsString(QStringLiteral("Sin código"));
    ds.Post();
    ds.SetFiltered(true);
    ds.SetFilter(QStringLiteral("cod_pais < 100"));
    EXPECT_EQ(ds.RecordCount(), 4);
    // Unlike in SQL, comparing with NULL through the equals sign does match null fields.
    ds.SetFilter(QStringLiteral("cod_pais = NULL"));
    EXPECT_EQ(names(), QStringList({"Sin código"}));
    ds.SetFilter(QStringLiteral("cod_pais is not null"));
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(ds.Locate(QStringLiteral("nom_pais"), QStringLiteral("Colombia")));
}

TEST_F(DataSetCountries, LocateMatchesExactlyByValueWhateverTheIntegerWidth)
{
    // The field is 16 bits wide, but the key may be a wider or narrower integer, a double or a
    // text holding the number.
    const Variant keys[] = {Variant(int8_t(57)), Variant(int16_t(57)),  Variant(int32_t(57)),
                            Variant(57LL),       Variant(uint32_t(57)), Variant(57.0),
                            Variant("57")};
    for (const Variant &key : keys) {
        SCOPED_TRACE(rtl::VarTypeName(key.Type()).toStdString());
        // Goes back to record 1 so that each key has to find Colombia itself; otherwise the cursor
        // would still be there from the key before.
        ds.First();
        ASSERT_TRUE(ds.Locate(QStringLiteral("cod_pais"), key));
        EXPECT_EQ(ds.Field(1)->AsString(), QStringLiteral("Colombia"));
    }

    ds.Last();
    EXPECT_FALSE(ds.Locate(QStringLiteral("cod_pais"), 99));
    EXPECT_EQ(ds.RecNo(), 4); // the cursor stays

    // Texts compare exactly unless told otherwise.
    EXPECT_FALSE(ds.Locate(QStringLiteral("nom_pais"), "colombia"));
    // "Col" only begins the value, so it needs loPartialKey to match. The options combine, as
    // "VEN" finds Venezuela with both set.
    EXPECT_FALSE(ds.Locate(QStringLiteral("nom_pais"), "Col"));
    EXPECT_TRUE(ds.Locate(QStringLiteral("nom_pais"), "colombia", loCaseInsensitive));
    EXPECT_TRUE(ds.Locate(QStringLiteral("nom_pais"), "VEN", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(ds.Field(0)->AsInteger(), 58);

    // A key that cannot be converted to the field's type is an error, not a search without a
    // result.
    EXPECT_THROW(ds.Locate(QStringLiteral("cod_pais"), "abc"), rtl::Exception);
    EXPECT_THROW(ds.Locate(QStringLiteral("cod_moneda"), 1), rtl::EDatabaseError);
}

TEST(DataSetLocate, SeveralKeyFieldsTakeAVariantArray)
{
    // Neither field identifies a record alone: 57 appears three times and 5 twice. A match
    // therefore proves that both values were compared.
    TDataSet dpto;
    dpto.AddField(QStringLiteral("cod_pais"), ftSmallint);
    dpto.AddField(QStringLiteral("cod_dpto"), ftSmallint);
    dpto.AddField(QStringLiteral("nom_mpio"), ftString, 30);
    dpto.CreateDataSet();
    dpto.AppendRecord({57, 5, "Antioquia"});
    dpto.AppendRecord({57, 11, "Bogotá D.C."});
    dpto.AppendRecord({58, 5, "Apure"});
    dpto.AppendRecord({57, 76, "Valle"});

    EXPECT_TRUE(dpto.Locate(QStringLiteral("cod_pais;cod_dpto"),
                            Variant(QList<Variant>{int32_t(58), int16_t(5)})));
    EXPECT_EQ(dpto.FieldByName(QStringLiteral("nom_mpio"))->AsString(), QStringLiteral("Apure"));
    // A blank after the semicolon is accepted, and each value in the array may have its own
    // numeric type.
    EXPECT_TRUE(dpto.Locate(QStringLiteral("cod_pais; cod_dpto"),
                            Variant(QList<Variant>{57LL, Variant(76.0)})));
    EXPECT_EQ(dpto.RecNo(), 4);
    // 58 and 11 both occur, but in different records, so there is no match and the cursor stays on
    // record 4.
    EXPECT_FALSE(dpto.Locate(QStringLiteral("cod_pais;cod_dpto"), Variant(QList<Variant>{58, 11})));
    EXPECT_EQ(dpto.RecNo(), 4);
    // Null matches only null.
    EXPECT_FALSE(dpto.Locate(QStringLiteral("cod_pais;cod_dpto"),
                             Variant(QList<Variant>{57, Variant::Null()})));
    // One value per key field.
    EXPECT_THROW(dpto.Locate(QStringLiteral("cod_pais;cod_dpto"), 57), rtl::EDatabaseError);
    EXPECT_THROW(
        dpto.Locate(QStringLiteral("cod_pais;cod_dpto"), Variant(QList<Variant>{57, 5, 1})),
        rtl::EDatabaseError);
}

TEST(DataSetFields, ValuesTakeTheFieldsType)
{
    TDataSet ds;
    TField *small = ds.AddField(QStringLiteral("SM"), ftSmallint);
    TField *text = ds.AddField(QStringLiteral("TX"), ftString, 5);
    TField *date = ds.AddField(QStringLiteral("DT"), ftDate);
    TField *time = ds.AddField(QStringLiteral("TM"), ftTime);
    TField *bcd = ds.AddField(QStringLiteral("BC"), ftBCD);
    TField *flag = ds.AddField(QStringLiteral("BO"), ftBoolean);
    TField *num = ds.AddField(QStringLiteral("IN"), ftInteger);
    TField *single = ds.AddField(QStringLiteral("SG"), ftSingle);
    ds.CreateDataSet();
    // Fields accept values only in a record being inserted or edited, so one is opened here and
    // never posted.
    ds.Append();

    small->SetValue("007");
    EXPECT_EQ(small->Value().Type(), rtl::VarType::Int16);
    EXPECT_EQ(small->AsInteger(), 7);
    // 70000 is above the 16-bit limit of 32767 and is refused; cut to 16 bits it would have become
    // 4464.
    EXPECT_THROW(small->SetValue(70000), rtl::EDatabaseError);
    EXPECT_THROW(small->SetValue("siete"), rtl::Exception);

    text->SetValue(12.5);
    EXPECT_EQ(text->Value().Type(), rtl::VarType::String);
    text->SetAsString(QStringLiteral("longer than five")); // kept whole
    EXPECT_EQ(text->AsString(), QStringLiteral("longer than five"));

    // The same 45000.75 is split by field type: a date field keeps the whole days, 45000, and a
    // time field keeps the fraction, 0.75, which is 18:00.
    date->SetAsDateTime(45000.75);
    EXPECT_EQ(date->AsDateTime(), 45000.0);
    time->SetAsDateTime(45000.75);
    EXPECT_EQ(time->AsDateTime(), 0.75);

    single->SetValue(1.5);
    EXPECT_EQ(single->Value().Type(), rtl::VarType::Single);
    EXPECT_THROW(single->SetValue(1e300), rtl::EDatabaseError); // beyond the single range

    // Currency holds four decimals as an integer count of ten-thousandths: 2.71828 gives 27182.8,
    // rounded to 27183.
    bcd->SetAsFloat(2.71828);
    EXPECT_EQ(bcd->Value().Type(), rtl::VarType::Currency);
    EXPECT_EQ(bcd->Value().RawCurrency(), 27183);

    flag->SetValue("True");
    EXPECT_TRUE(flag->AsBoolean());

    // An empty text clears a field that is not text; empty and null clear any.
    num->SetAsInteger(4);
    num->SetAsString(QString());
    EXPECT_TRUE(num->IsNull());
    text->SetValue(Variant());
    EXPECT_TRUE(text->IsNull());
    // Null reads as zero or false through the typed getters, so IsNull is needed to tell it from a
    // stored 0.
    EXPECT_EQ(num->AsInteger(), 0);
    EXPECT_EQ(num->AsFloat(), 0.0);
    EXPECT_FALSE(num->AsBoolean());
}

TEST(DataSetFields, RequiredAndReadOnlyFieldsAreEnforced)
{
    TDataSet ds;
    // The last argument makes the field required. That is checked at Post and not at Append, so
    // the record may start out null.
    ds.AddField(QStringLiteral("COD"), ftInteger, 0, true);
    TField *locked = ds.AddField(QStringLiteral("FIJO"), ftString, 4);
    locked->SetReadOnly(true);
    ds.CreateDataSet();
    EXPECT_THROW(ds.AddField(QStringLiteral("OTRO"), ftString), rtl::EDatabaseError);

    ds.Append();
    EXPECT_THROW(locked->SetAsString(QStringLiteral("x")), rtl::EDatabaseError);
    try {
        ds.Post();
        FAIL() << "a required field left null was posted";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El campo 'COD' debe tener un valor"));
    }
    // The failed Post left the record in insert state, so the missing value can be filled in and
    // posted without a new Append.
    ds.Field(0)->SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);

    try {
        ds.FieldByName(QStringLiteral("TXT_ERRO"));
        FAIL();
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'TXT_ERRO' no encontrado"));
    }
    EXPECT_EQ(ds.FindField(QStringLiteral("fijo")), locked);
    // Positions start at 0, so two fields allow 0 and 1.
    EXPECT_THROW(ds.Field(2), rtl::EIndexError);
}

namespace {

// A dataset that fetches its rows on open, as queries and client datasets do.
class FetchingDataSet : public TDataSet
{
public:
    // Counts the runs of InternalOpen, including those that fail.
    int fetches = 0;
    // Makes the fetch throw after its first row, leaving a partly loaded dataset behind.
    bool failFetch = false;

protected:
    // Runs as part of Open. It adds fields only when none were declared, so declared ones keep
    // their own types.
    void InternalOpen() override
    {
        ++fetches;
        // Drops the rows of an earlier open; without it a second open would show 4 records instead
        // of 2.
        ClearRecords();
        if (FieldCount() == 0) {
            AddField(QStringLiteral("ID"), ftInteger);
            AddField(QStringLiteral("NOMBRE"), ftString, 10);
        }
        // The ID is given as text on purpose, to show that loaded values are converted to the
        // field's type.
        AppendLoadedRecord({Variant("1"), Variant("uno")});
        if (failFetch)
            throw rtl::EDatabaseError(QStringLiteral("conexión perdida"));
        AppendLoadedRecord({Variant(2), Variant("dos")});
    }
};

} // namespace

TEST(DataSetOpen, FetchedFieldsAreDroppedOnCloseDeclaredOnesStay)
{
    FetchingDataSet q;
    q.Open();
    EXPECT_TRUE(q.DefaultFields());
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Field(0)->Value().Type(), rtl::VarType::Int32); // loaded values converted
    q.Close();
    EXPECT_EQ(q.FieldCount(), 0);

    FetchingDataSet declared;
    // Declared as a 64-bit integer, unlike the field the fetch would add. The same pointer found
    // after closing shows that declared fields survive.
    TField *id = declared.AddField(QStringLiteral("ID"), ftLargeint);
    declared.AddField(QStringLiteral("NOMBRE"), ftString, 10);
    declared.Open();
    declared.Close();
    EXPECT_EQ(declared.FieldByName(QStringLiteral("id")), id);
    declared.Open();
    EXPECT_EQ(declared.fetches, 2);
    EXPECT_EQ(declared.RecordCount(), 2);

    declared.Close();
    declared.failFetch = true;
    EXPECT_THROW(declared.Open(), rtl::EDatabaseError);
    EXPECT_FALSE(declared.Active());
    declared.failFetch = false;
    // The failed open had already loaded one row. A count of 2 and not 3 shows that it does not
    // linger.
    declared.Open();
    EXPECT_EQ(declared.RecordCount(), 2);
}
