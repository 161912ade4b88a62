/*
 * Tests datasets that fetch their rows from a named provider of an application server instead of
 * querying a database connection of their own. The fixture points one server connection at the
 * test's database; a test then gives a dataset that server, a provider and, where the provider
 * needs it, a command text, and Open brings the rows over. From there the rows are searched,
 * filtered and edited locally. Expected values mostly come from Scalar, which reads the same
 * database on another connection, so the two paths check each other. The last test covers settings
 * with which Open must fail.
 */
#include "DbFixture.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "server/NmPrgseServer.h"

#include <gtest/gtest.h>

namespace {

using hostdata_test::DbTest;

// Client datasets on the built-in application server, over a database
// with the demonstration data.
class ClientDataSetTest : public DbTest
{
protected:
    host::SDCOMConnection server;

    znmtest::Content DbContent() const override { return znmtest::Content::Demo; }

    // The base SetUp goes first because Params() reads from the database it creates. The
    // connection is configured here but left closed, so that a test can see the first Open connect
    // it.
    void SetUp() override
    {
        DbTest::SetUp();
        server.setObjectName(QStringLiteral("DCOMCnction"));
        server.SetServerName(server::kNmPrgseProgId);
        server.SetConnectionParams(Params());
    }
};

TEST_P(ClientDataSetTest, OpensFromTheProviderOnFirstUseKeepingDeclaredFields)
{
    host::SClientDataSet qbe;
    qbe.setObjectName(QStringLiteral("QRyQBE"));
    qbe.SetRemoteServer(&server);
    qbe.SetProviderName(QStringLiteral("DtsPQBE"));
    qbe.SetCommandText(QStringLiteral("select cod_empr from gn_empre"));
    EXPECT_EQ(qbe.SQL(), qbe.CommandText());
    // Declared before Open, so the returned pointer can show whether opening keeps this field
    // object or replaces it.
    data::TField *codEmpr = qbe.AddField(QStringLiteral("COD_EMPR"), data::ftSmallint);
    EXPECT_FALSE(server.Connected());

    qbe.Open();
    EXPECT_TRUE(server.Connected());
    EXPECT_EQ(qbe.RecordCount(), Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).toInt());
    EXPECT_EQ(qbe.FieldCount(), 1);
    // The same object, found under a lower-case name; with the field count of 1, this shows that
    // the fetched column joined the declared field rather than adding a second one.
    EXPECT_EQ(qbe.FieldByName(QStringLiteral("cod_empr")), codEmpr);
    ASSERT_TRUE(qbe.Locate(QStringLiteral("COD_EMPR"), rtl::Variant(2)));
    EXPECT_EQ(codEmpr->AsInteger(), 2);
    EXPECT_FALSE(qbe.Locate(QStringLiteral("COD_EMPR"), rtl::Variant(99)));

    // Rows live here: local edits do not go back to the server.
    qbe.Append();
    // The field kept from before Open writes into the current record, here the appended one.
    codEmpr->SetAsInteger(99);
    qbe.Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = 99")),
              QStringLiteral("0"));
    qbe.Close();
    // Closing drops the rows, but the declared field stays.
    EXPECT_EQ(qbe.FieldCount(), 1);
}

TEST_P(ClientDataSetTest, SendsItsParamsAndFiltersTheRowsLocally)
{
    host::SClientDataSet prepa;
    prepa.SetRemoteServer(&server);
    prepa.SetProviderName(QStringLiteral("DtsPNmPrepa"));
    prepa.SetCommandText(QStringLiteral("select * from nm_prepa\nwhere cod_empr = :codempr\n"
                                        "  and ano_pres = :anopres\n  and sec_pres = :secpres"));
    // The names are created in upper case while the command text has them in lower case; the match
    // ignores case.
    for (const char *name : {"CODEMPR", "ANOPRES", "SECPRES"})
        prepa.Params().CreateParam(data::ftSmallint, QString::fromLatin1(name), data::ptInput);
    prepa.ParamByName(QStringLiteral("CODEMPR"))->SetAsSmallInt(1);
    prepa.ParamByName(QStringLiteral("ANOPRES"))->SetAsSmallInt(2026);
    prepa.ParamByName(QStringLiteral("SECPRES"))->SetAsSmallInt(1);
    prepa.Open();
    EXPECT_EQ(prepa.RecordCount(), 1);
    EXPECT_EQ(prepa.FieldByName(QStringLiteral("ANO_PRES"))->AsInteger(), 2026);
    prepa.Close();
    // A parameter's new value takes effect at the next Open, hence the Close before it. With 1,
    // 2026, 1 there is one row; with SECPRES at 77 the same text finds none.
    prepa.ParamByName(QStringLiteral("SECPRES"))->SetAsSmallInt(77);
    prepa.Open();
    EXPECT_EQ(prepa.RecordCount(), 0);

    host::SClientDataSet paises;
    paises.SetRemoteServer(&server);
    paises.SetProviderName(QStringLiteral("DtsPTemporal"));
    paises.SetCommandText(QStringLiteral("select * from gn_paise"));
    // The command text has no condition, so the server sends every country and RecordCount must
    // count just the rows that pass the filter. The query it is compared with puts the same
    // condition in SQL.
    paises.SetFilter(QStringLiteral("cod_pais > 0"));
    paises.SetFiltered(true);
    paises.Open();
    EXPECT_EQ(paises.RecordCount(),
              Scalar(QStringLiteral("SELECT COUNT(*) FROM gn_paise WHERE cod_pais > 0")).toInt());
    const QString first =
        Scalar(QStringLiteral("SELECT nom_pais FROM gn_paise WHERE cod_pais = "
                              "(SELECT MIN(cod_pais) FROM gn_paise WHERE cod_pais > 0)"));
    // The lowest positive code is looked up rather than written here, so the test does not depend
    // on which countries the demonstration data holds.
    const int firstCode =
        Scalar(QStringLiteral("SELECT MIN(cod_pais) FROM gn_paise WHERE cod_pais > 0")).toInt();
    ASSERT_TRUE(paises.Locate(QStringLiteral("cod_pais"), rtl::Variant(firstCode)));
    EXPECT_EQ(paises.FieldByName(QStringLiteral("nom_pais"))->AsString(), first);
}

// Rows the batch cache of a query wrote are read back through the server's
// error-log provider, date-times and the database's counter included.
TEST_P(ClientDataSetTest, ReadsBackWhatACachedQueryApplied)
{
    // Declared before the query that points to it, so it is destroyed after it.
    host::SDatabase db;
    db.SetParams(Params());
    host::SQuery cache;
    cache.SetConnection(&db);
    cache.SetCachedUpdates(true);
    cache.SetSQL(
        {QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA,"),
         QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO, RMT_THRD, TXT_ERRO"),
         QStringLiteral("FROM GN_DLOGE WHERE 1 = 0")});
    cache.Open();
    const rtl::TDateTime fecProc = rtl::EncodeDate(2013, 3, 5);
    const rtl::TDateTime hora = rtl::ComposeDateTime(fecProc, rtl::EncodeTime(10, 20, 30, 125));
    // The values follow the order of the SELECT list. The ninth, left null, is RMT_ERRO, which the
    // database fills in.
    for (const QString &text : {QStringLiteral("uno"), QStringLiteral("dos")})
        cache.AppendRecord({rtl::Variant("padm"), rtl::Variant::FromDate(hora), rtl::Variant("A"),
                            rtl::Variant(1), rtl::Variant(41), rtl::Variant("PADM"),
                            rtl::Variant("ZNMPRGSE"), rtl::Variant::FromDate(fecProc),
                            rtl::Variant(), rtl::Variant(1), rtl::Variant(text)});
    // Zero means that no row failed. The rows are read next over the server's connection, so they
    // must be in the table by now; with no transaction opened by the test, the apply has to finish
    // them itself.
    ASSERT_EQ(cache.ApplyUpdates(-1), 0);

    host::SClientDataSet log;
    log.SetRemoteServer(&server);
    log.SetProviderName(QStringLiteral("DtsPGnDloge"));
    // No command text is set: this provider has its own statement, and the dataset supplies just
    // the parameters by name.
    log.Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"), data::ptInput);
    log.Params().CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP"), data::ptInput);
    log.Params().CreateParam(data::ftString, QStringLiteral("PST_COD_PROG"), data::ptInput);
    // The same company and log number as in the appended rows. PST_COD_PROG keeps no value, and
    // both rows are still expected.
    log.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    log.ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(41);
    log.Open();
    ASSERT_EQ(log.RecordCount(), 2);
    log.First();
    EXPECT_EQ(log.FieldByName(QStringLiteral("TXT_ERRO"))->AsString(), QStringLiteral("uno"));
    EXPECT_EQ(log.FieldByName(QStringLiteral("FEC_PROC"))->AsDateTime(), fecProc);
    cache.First();
    // The first row is "uno" on both sides, so the counter that the cached query took back on
    // applying must equal the one the server reads from the table.
    EXPECT_EQ(log.FieldByName(QStringLiteral("RMT_ERRO"))->AsInteger(),
              cache.FieldByName(QStringLiteral("RMT_ERRO"))->AsInteger());
}

TEST_P(ClientDataSetTest, TheServerIsChosenByProgramIdOrClassId)
{
    // No server name is given; the class id alone has to find the server.
    host::SDCOMConnection byClass;
    byClass.SetServerGUID(server::kNmPrgseClassId);
    byClass.SetConnectionParams(Params());
    byClass.Open();
    EXPECT_TRUE(byClass.Connected());

    // A remote function goes to the server and answers through its result.
    rtl::Variant output;
    QString errorText;
    const rtl::Variant args(QList<rtl::Variant>{rtl::Variant("NM_NOEXI"), rtl::Variant(1),
                                                rtl::Variant(2026), rtl::Variant(1),
                                                rtl::Variant(2)});
    // The failure comes back as a non-zero result with a text in errorText, not as an exception,
    // so a caller has to check the result.
    EXPECT_NE(byClass.ExecRemoteFunction(QStringLiteral("GenerarDatos"), args, output, errorText),
              0);
    EXPECT_FALSE(errorText.isEmpty());

    byClass.Close();
    EXPECT_FALSE(byClass.Connected());
}

TEST_P(ClientDataSetTest, AMissingServerOrProviderIsAClearError)
{
    host::SDCOMConnection nowhere;
    nowhere.SetServerName(QStringLiteral("ZNmNoExiste.Dmr"));
    host::SClientDataSet ds;
    ds.setObjectName(QStringLiteral("QryX"));
    ds.SetRemoteServer(&nowhere);
    ds.SetProviderName(QStringLiteral("DtsPQBE"));
    ds.SetCommandText(QStringLiteral("select cod_empr from gn_empre"));
    // Caught by hand instead of with EXPECT_THROW, because the message must name the server that
    // could not be found.
    try {
        ds.Open();
        FAIL() << "opened";
    } catch (const rtl::Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ZNmNoExiste.Dmr"))) << e.what();
    }
    // A failed Open leaves neither the connection nor the dataset open, which lets the same
    // dataset be used again below with other settings.
    EXPECT_FALSE(nowhere.Connected());
    EXPECT_FALSE(ds.Active());

    host::SDCOMConnection unnamed;
    // An object name does not choose a server; without a server name or class id, Open throws.
    unnamed.setObjectName(QStringLiteral("DCOMCnction"));
    EXPECT_THROW(unnamed.Open(), rtl::Exception);

    // Back on the working server, with the command text kept, so the empty provider name is what
    // makes this Open fail.
    ds.SetRemoteServer(&server);
    ds.SetProviderName(QString());
    EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
    ds.SetRemoteServer(nullptr);
    EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
}

// Engines() holds the one engine this program is built for, so each test runs once here, with the
// engine's name as part of its own.
INSTANTIATE_TEST_SUITE_P(Engines, ClientDataSetTest, ::testing::ValuesIn(hostdata_test::Engines()),
                         znmtest::EngineName);

} // namespace
