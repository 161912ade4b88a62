// LocalQuerys and DiviPol against the built-in application server on the
// demonstration data.
#include "library/UGnLibre.h"
#include "tests/library/database/LibDbSupport.h"
#include "tests/support/TestDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

using rtl::Variant;

// Joins a demonstration database, an application server connection whose traffic is recorded, and
// the module under test. The tests check the names returned as well as how many requests were
// needed to get them.
class GnDatabasePoliticalDivision : public testing::TestWithParam<data::Engine>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<znmtest::TestDatabase>(GetParam(), znmtest::Content::Demo);
        // The connection takes the recorder's ProgId as its server name, which is how its requests
        // end up in Traffic(). The database parameters are those of the test's own database.
        m_server.SetServerName(m_recorder.ProgId());
        m_server.SetConnectionParams(m_db->Params());
    }
    // Closes the connection while the module, the recorder and the database all still exist.
    void TearDown() override { m_server.Close(); }

    // The four output arguments of LocalQuerys, gathered so that a test can compare them by name.
    struct Names
    {
        QString pais, dpto, mpio, loca;
    };
    Names Lookup(const Variant &pais, const Variant &dpto, const Variant &mpio, const Variant &loca,
                 host::SDCOMConnection *server)
    {
        // Every output starts as "?", which is neither an empty name nor the answer for a missing
        // code. An output that LocalQuerys failed to write would therefore show up in the
        // comparison.
        Names n{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
        m_module.LocalQuerys(server, pais, dpto, mpio, loca, n.pais, n.dpto, n.mpio, n.loca);
        return n;
    }
    // The usual case, through the fixture's own connection. The longer form lets a test pass
    // another connection or nullptr.
    Names Lookup(const Variant &pais, const Variant &dpto, const Variant &mpio, const Variant &loca)
    {
        return Lookup(pais, dpto, mpio, loca, &m_server);
    }

    std::unique_ptr<znmtest::TestDatabase> m_db;
    // Declared before m_server, so it is destroyed after the connection that uses its ProgId.
    libdb_test::ScopedRecordingServer m_recorder;
    host::SDCOMConnection m_server;
    TDtmGnLibre m_module;
};

// The answer for a code that is not found, from LocalQuerys and from DiviPol alike.
const QString kNoExiste = QStringLiteral("NO EXISTE");

TEST_P(GnDatabasePoliticalDivision, LocalQuerysFetchesTheFourLookupsOnce)
{
    // The first call opens all four datasets, which costs one request each.
    const Names first = Lookup(169, 5, 1, 10);
    EXPECT_EQ(first.pais, QStringLiteral("COLOMBIA"));
    EXPECT_EQ(first.dpto, QStringLiteral("ANTIOQUIA"));
    EXPECT_EQ(first.mpio, QStringLiteral("MEDELLÍN"));
    EXPECT_EQ(first.loca, QStringLiteral("LA CANDELARIA"));

    const auto &requests = m_recorder.Traffic().Requests;
    ASSERT_EQ(requests.size(), 4);
    const host::SClientDataSet *lookups[] = {m_module.QryPais, m_module.QryDpto, m_module.QryMpio,
                                             m_module.QryLoca};
    // The requests arrive in the order country, department, municipality, locality. All four go
    // through the same provider and differ in the statement they carry, which must be the
    // dataset's own CommandText.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].Provider, QStringLiteral("DtsPTemporal"));
        EXPECT_EQ(requests[i].CommandText, lookups[i]->CommandText());
        EXPECT_EQ(lookups[i]->RemoteServer(), &m_server);
    }

    // A country added now is not seen: the rows of the first fetch serve
    // every later lookup, whatever connection is passed.
    QSqlQuery insert(m_db->Connection().Database());
    // Written straight to the database, past the module, so a lookup could only see country 300 by
    // fetching again.
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais, act_usua, act_hora, act_esta) "
                       "VALUES (300, 'NUEVO', 'PRUEBA', '2026-01-15T10:00:00.000', 'A')")));
    // This connection has been given neither a server name nor parameters. The lookup through it
    // works because the rows are already loaded, and so does the next one with nullptr.
    host::SDCOMConnection other;
    const Names second = Lookup(300, 11, 1, 3, &other);
    EXPECT_EQ(second.pais, kNoExiste);
    const Names third = Lookup(169, 11, 1, 3, nullptr);
    EXPECT_EQ(third.pais, QStringLiteral("COLOMBIA"));
    EXPECT_EQ(third.dpto, QStringLiteral("BOGOTÁ D.C."));
    EXPECT_EQ(third.mpio, QStringLiteral("BOGOTÁ D.C."));
    EXPECT_EQ(third.loca, QStringLiteral("SANTA FE"));
    EXPECT_EQ(requests.size(), 4);
    // The dataset keeps the connection of the first fetch; the ones passed later do not replace
    // it.
    EXPECT_EQ(m_module.QryPais->RemoteServer(), &m_server);
}

// A locality of 0, null or empty means that none was given and yields an empty name, while another
// locality that is not found yields NO EXISTE. So 169, 5, 88 with locality 7 ends in NO EXISTE,
// and with 0 in "". For the other three levels a null or a 0 is simply not found.
TEST_P(GnDatabasePoliticalDivision, LocalQuerysNamesWhatExistsAndNoExisteForTheRest)
{
    const Variant null = Variant::Null();
    const struct
    {
        const char *name;
        // Variants, so that a row can hold null, empty, text, a floating-point number or integers
        // of different widths. Text "169" and 758.0 find the same rows as the plain integers
        // would.
        Variant pais, dpto, mpio, loca;
        // The expected names. A department is searched within its country and a municipality
        // within both, so department 5 under country 218 is missing although it exists under 169.
        const char *nomPais, *nomDpto, *nomMpio, *nomLoca;
    } rows[] = {
        {"a municipality, no locality", 169, 5, 88, 0, "COLOMBIA", "ANTIOQUIA", "BELLO", ""},
        {"a locality", 169, 5, 1, 14, "COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "EL POBLADO"},
        {"country 0 is filtered out", 0, 5, 1, null, "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
        {"municipality 0", 169, 5, 0, null, "COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""},
        {"no such locality, null", 169, 5, 88, null, "COLOMBIA", "ANTIOQUIA", "BELLO", ""},
        {"no such locality, empty", 169, 5, 88, Variant(), "COLOMBIA", "ANTIOQUIA", "BELLO", ""},
        {"no such locality, 0", 169, 5, 88, 0, "COLOMBIA", "ANTIOQUIA", "BELLO", ""},
        {"no such locality, 7", 169, 5, 88, 7, "COLOMBIA", "ANTIOQUIA", "BELLO", "NO EXISTE"},
        {"a department of another country", 218, 5, 1, 1, "ECUADOR", "NO EXISTE", "NO EXISTE",
         "NO EXISTE"},
        {"nothing", 999, 99, 999, 99, "NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"},
        {"codes beyond the columns' range", 169, 5, 70000, 70000, "COLOMBIA", "ANTIOQUIA",
         "NO EXISTE", "NO EXISTE"},
        {"null codes", null, null, null, null, "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
        {"codes of other kinds", QStringLiteral("169"), int64_t(8), 758.0, int16_t(0), "COLOMBIA",
         "ATLÁNTICO", "SOLEDAD", ""},
    };
    // All rows share one module, so the first fetches and the others search what is loaded.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Names n = Lookup(row.pais, row.dpto, row.mpio, row.loca);
        // The literals contain accented letters, so they are decoded as UTF-8; Latin-1 would
        // garble names such as MEDELLÍN.
        EXPECT_EQ(n.pais, QString::fromUtf8(row.nomPais));
        EXPECT_EQ(n.dpto, QString::fromUtf8(row.nomDpto));
        EXPECT_EQ(n.mpio, QString::fromUtf8(row.nomMpio));
        EXPECT_EQ(n.loca, QString::fromUtf8(row.nomLoca));
    }
}

TEST_P(GnDatabasePoliticalDivision, ACodeThatIsNoNumberIsAConversionError)
{
    // Text that holds a number is converted, as the row with "169" shows. Text that does not
    // raises an error instead of counting as a code not found.
    EXPECT_THROW(Lookup(QStringLiteral("COL"), 5, 1, 0), rtl::EVariantError);
}

TEST_P(GnDatabasePoliticalDivision, LocalQuerysLeavesEachLookupOnTheRowFound)
{
    // Callers may read further columns of the record found, so the cursor position after the call
    // is part of the contract.
    Lookup(169, 25, 754, 0);
    EXPECT_EQ(m_module.QryDpto->FieldByName(QStringLiteral("cod_dpto"))->AsInteger(), 25);
    EXPECT_EQ(m_module.QryMpio->FieldByName(QStringLiteral("cod_mpio"))->AsInteger(), 754);
    EXPECT_EQ(m_module.QryMpio->FieldByName(QStringLiteral("nom_mpio"))->AsString(),
              QStringLiteral("SOACHA"));
}

TEST_P(GnDatabasePoliticalDivision, AFailingFetchPropagatesAndKeepsWhatOpened)
{
    auto plan = std::make_shared<znmtest::FaultPlan>();
    // Lets the country request through and refuses the second one, which is for the department.
    plan->Refuse(QStringLiteral("DtsPTemporal"), 2, QStringLiteral("Proveedor ocupado"));
    {
        // The inner block ends the plan before the lookup is repeated, which has to succeed.
        znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
        try {
            Lookup(169, 5, 1, 10);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Proveedor ocupado"))) << e.what();
        }
    }
    // The datasets open one after another. The country opened before the failure and stays open;
    // the department and the locality are still closed.
    EXPECT_TRUE(m_module.QryPais->Active());
    EXPECT_FALSE(m_module.QryDpto->Active());
    EXPECT_FALSE(m_module.QryLoca->Active());
    // The repeated call opens only what is still closed. In total there are two requests from the
    // failed call, the refused one included, and three from this one: department, municipality and
    // locality.
    const Names n = Lookup(169, 5, 1, 10);
    EXPECT_EQ(n.loca, QStringLiteral("LA CANDELARIA"));
    // QryPais was not fetched again.
    EXPECT_EQ(m_recorder.Traffic().Requests.size(), 2 + 3);
}

// The dataset whose fields receive DiviPol's answers.
class GnDatabaseDiviPol : public GnDatabasePoliticalDivision
{
protected:
    // Three text fields and a single record. The fields have to be defined before CreateDataSet,
    // and the appended record starts with nulls, which the tests of failing calls rely on.
    void SetUp() override
    {
        GnDatabasePoliticalDivision::SetUp();
        for (const char *name : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"})
            m_places.AddField(QString::fromLatin1(name), data::ftString, 30);
        m_places.CreateDataSet();
        m_places.Append();
    }
    // Shows a null field as the word "null", to tell a field that was not written from one that
    // received an empty text.
    QStringList Values() const
    {
        QStringList values;
        for (const data::TField *f : m_places.Fields())
            values << (f->IsNull() ? QStringLiteral("null") : f->AsString());
        return values;
    }

    data::TDataSet m_places;
    const QStringList m_fields{QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO"),
                               QStringLiteral("NOM_MPIO")};
};

TEST_P(GnDatabaseDiviPol, WritesTheAnswersIntoTheNamedFieldsInOrder)
{
    // The answers are matched to the field names by position: the first code's name goes into the
    // first field listed, and so on.
    GnDatabase::DiviPol(&m_server, &m_places, {169, 5, 1}, m_fields);
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
                                     QStringLiteral("MEDELLÍN")}));
    // Field names in another order take the answers in theirs.
    GnDatabase::DiviPol(&m_server, &m_places, {169, 8},
                        {QStringLiteral("NOM_MPIO"), QStringLiteral("NOM_PAIS")});
    // COLOMBIA, the first answer, went into NOM_MPIO and ATLÁNTICO into NOM_PAIS. NOM_DPTO was not
    // listed and keeps ANTIOQUIA from the first call.
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("ATLÁNTICO"), QStringLiteral("ANTIOQUIA"),
                                     QStringLiteral("COLOMBIA")}));
}

TEST_P(GnDatabaseDiviPol, SendsANullCodeAsZero)
{
    GnDatabase::DiviPol(&m_server, &m_places, {5, Variant::Null(), 1}, m_fields);
    const auto &calls = m_recorder.Traffic().Calls;
    // All codes travel in one call, as one array.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].Method, QStringLiteral("DiviPol"));
    const Variant &sent = calls[0].Inputs;
    ASSERT_TRUE(sent.IsArray());
    ASSERT_EQ(sent.ArrayLength(), 3);
    EXPECT_EQ(sent[0].Type(), rtl::VarType::Int32);
    EXPECT_TRUE(sent[0] == Variant(5));
    // The kind is checked separately because comparing variants compares the numbers whatever
    // their width. The replaced null arrives as an 8-bit zero, while the 5 keeps its 32-bit kind.
    EXPECT_EQ(sent[1].Type(), rtl::VarType::UInt8);
    EXPECT_TRUE(sent[1] == Variant(0));
    EXPECT_TRUE(sent[2] == Variant(1));
    // Country 5 does not exist, so nothing below it is found either, and all three fields get the
    // same answer.
    EXPECT_EQ(Values(), QStringList(3, kNoExiste));
}

TEST_P(GnDatabaseDiviPol, ARefusalRaisesTheServersMessageAndWritesNothing)
{
    auto plan = std::make_shared<znmtest::FaultPlan>();
    plan->Refuse(QStringLiteral("DiviPol"), 1, QStringLiteral("División política no disponible"));
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
    try {
        GnDatabase::DiviPol(&m_server, &m_places, {169, 5, 1}, m_fields);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception &e) {
        // The server's message reaches the caller word for word, with nothing put before or after
        // it.
        EXPECT_EQ(e.Message(), QStringLiteral("División política no disponible"));
    }
    EXPECT_EQ(Values(), QStringList(3, QStringLiteral("null")));
}

TEST_P(GnDatabaseDiviPol, FewerAnswersThanFieldsFailAfterTheEarlierFields)
{
    // Two codes bring two answers, and the third field asks for one that is not there. The two
    // fields written before the error keep their new values; nothing is rolled back.
    EXPECT_THROW(GnDatabase::DiviPol(&m_server, &m_places, {169, 5}, m_fields), rtl::EIndexError);
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
                                     QStringLiteral("null")}));
}

TEST_P(GnDatabaseDiviPol, AFieldNameTheDatasetLacksIsAnError)
{
    try {
        // The code itself is valid, so the error concerns the field alone, and its message names
        // the field as the caller wrote it.
        GnDatabase::DiviPol(&m_server, &m_places, {169}, {QStringLiteral("NOM_CIUD")});
        ADD_FAILURE() << "no error";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'NOM_CIUD' no encontrado"));
    }
}

// The derived fixture inherits the set-up but not the tests, so each of the two suites is
// instantiated for itself.
INSTANTIATE_TEST_SUITE_P(Engines, GnDatabasePoliticalDivision,
                         testing::ValuesIn(libdb_test::Engines()), znmtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, GnDatabaseDiviPol, testing::ValuesIn(libdb_test::Engines()),
                         znmtest::EngineName);

} // namespace
