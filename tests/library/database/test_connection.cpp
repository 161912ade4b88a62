// DBGnLibre on a real database, configured from the environment, and
// VerOrden on a real query.
#include "library/UGnLibre.h"
#include "tests/library/database/LibDbSupport.h"
#include "tests/support/TestDatabase.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using libdb_test::ScopedEnv;

// ZNM_DB_* set to the given parameters for the lifetime of the object.
struct DbEnvironment
{
    // A null server, user or password is handed on as QString(). So is a port of 0 or less, so
    // that a driver without a port does not get the text "0".
    explicit DbEnvironment(const data::ConnectionParams &p)
        : driver("ZNM_DB_DRIVER", p.DriverID), name("ZNM_DB_NAME", p.Database),
          host("ZNM_DB_HOST", p.Server.isNull() ? QString() : p.Server),
          port("ZNM_DB_PORT", p.Port > 0 ? QString::number(p.Port) : QString()),
          user("ZNM_DB_USER", p.UserName.isNull() ? QString() : p.UserName),
          password("ZNM_DB_PASSWORD", p.Password.isNull() ? QString() : p.Password)
    {
    }
    // One guard for each variable. They are members, so the settings last exactly as long as the
    // struct, and a test has to keep its DbEnvironment alive until the module has connected.
    ScopedEnv driver, name, host, port, user, password;
};

// Runs once for each engine that the suite is instantiated with; GetParam() tells a test which one
// it is on.
class GnDatabaseConnection : public testing::TestWithParam<data::Engine>
{
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test, so the demonstration data is
        // created again each time and a test may change it freely.
        m_db = std::make_unique<znmtest::TestDatabase>(GetParam(), znmtest::Content::Demo);
    }

    std::unique_ptr<znmtest::TestDatabase> m_db;
};

TEST_P(GnDatabaseConnection, DBGnLibreConnectsOnDemandWithTheConfiguredParameters)
{
    // Declared before the module, so the variables are set when the module is built, are still set
    // when the connection opens on demand, and go away after the module has been destroyed.
    DbEnvironment env(m_db->Params());
    TDtmGnLibre module;
    QList<host::LoggedStatement> log;
    module.DBGnLibre->SetStatementLog([&](const host::LoggedStatement &s) { log << s; });
    // Building the module and attaching the log must not connect; the Open further down is what
    // does it.
    EXPECT_FALSE(module.DBGnLibre->Connected());

    host::SQuery *query = module.QryTemporal;
    // Opening the query is enough to open the connection it is attached to. Nothing here opens
    // DBGnLibre directly.
    query->SetConnection(module.DBGnLibre);
    query->SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM gn_paise")});
    query->Open();
    EXPECT_TRUE(module.DBGnLibre->Connected());
    EXPECT_EQ(query->FieldByName(QStringLiteral("N"))->AsInteger(), 8);
    // The after-connect set-up sends nothing on these drivers: the query's
    // statement is the only one.
    ASSERT_EQ(log.size(), 1);
    // The size was checked with ASSERT, which ends the test on a mismatch, so the index is valid
    // here.
    EXPECT_EQ(log[0].Text, QStringLiteral("SELECT COUNT(*) AS N FROM gn_paise"));
}

// Everything is valid except the database and the password, so the error comes from connecting,
// and its text is searched for a password distinctive enough not to turn up by chance.
TEST_P(GnDatabaseConnection, ThePasswordStaysOutOfConnectionErrors)
{
    data::ConnectionParams params = m_db->Params();
    const QString password = QStringLiteral("Zq9-secreto-Xk");
    params.Password = password;
    // SQLite normally creates a missing file, so a wrong file name alone would still connect. A
    // folder that does not exist makes the open fail. The other engine gets the name of a database
    // that is not there.
    params.Database = GetParam() == data::Engine::SQLite
                          ? QStringLiteral("/no/such/folder/libdb.db")
                          : QStringLiteral("libdb_no_such_database");
    DbEnvironment env(params);
    TDtmGnLibre module;
    QList<host::LoggedStatement> log;
    module.DBGnLibre->SetStatementLog([&](const host::LoggedStatement &s) { log << s; });
    module.QryTemporal->SetConnection(module.DBGnLibre);
    module.QryTemporal->SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM gn_paise")});
    // The message has to be read, so EXPECT_THROW would not do. If Open returns normally,
    // ADD_FAILURE reports it.
    try {
        module.QryTemporal->Open();
        ADD_FAILURE() << "connected";
    } catch (const rtl::Exception &e) {
        EXPECT_FALSE(e.Message().contains(password)) << e.what();
    }
    // The failure came before the statement was sent, so the log stays empty.
    EXPECT_TRUE(log.isEmpty());
}

// VerOrden on a query over the demonstration countries.
class GnDatabaseVerOrden : public GnDatabaseConnection
{
protected:
    // The base set-up comes first because it creates the database whose parameters the connection
    // takes. Every statement is appended to m_log, and the tests count runs by the growth of that
    // list.
    void SetUp() override
    {
        GnDatabaseConnection::SetUp();
        m_connection.SetParams(m_db->Params());
        m_connection.SetStatementLog([this](const host::LoggedStatement &s) { m_log << s; });
        m_query.setObjectName(QStringLiteral("QryPaises"));
        m_query.SetConnection(&m_connection);
    }
    void TearDown() override { m_query.Close(); }

    // Reads the current record, which is the first one just after an open. The query must be
    // active and its statement must select cod_pais.
    int FirstCountry() const
    {
        return m_query.FieldByName(QStringLiteral("cod_pais"))->AsInteger();
    }

    // Declared before m_query, so the query that points to it is destroyed first.
    host::SDatabase m_connection;
    QList<host::LoggedStatement> m_log;
    host::SQuery m_query;
};

// The ordering stands on a line of its own, so a replaced clause shows up as a changed third line
// and a removed one as a list of two lines.
const QStringList kByName{QStringLiteral("SELECT cod_pais, nom_pais, cod_mone"),
                          QStringLiteral("FROM gn_paise"), QStringLiteral("ORDER BY nom_pais")};

TEST_P(GnDatabaseVerOrden, ReplacesTheOrderingAndReopens)
{
    m_query.SetSQL(kByName);
    m_query.Open();
    EXPECT_EQ(FirstCountry(), 169); // COLOMBIA
    // The whole old clause goes and the new one is added as a separate line with a leading space.
    // The query was open, so it is run again with the new text.
    GnDatabase::VerOrden(&m_query, QStringLiteral("cod_pais DESC"));
    EXPECT_EQ(m_query.SQL(), (QStringList{QStringLiteral("SELECT cod_pais, nom_pais, cod_mone"),
                                          QStringLiteral("FROM gn_paise"),
                                          QStringLiteral(" ORDER BY cod_pais DESC")}));
    ASSERT_TRUE(m_query.Active());
    EXPECT_EQ(FirstCountry(), 862);
    // One statement from Open and one from VerOrden.
    EXPECT_EQ(m_log.size(), 2);
}

// Here the clause sits in the middle of a line, in lower case. The text before it survives with
// its trailing space, and the new clause becomes a second line.
TEST_P(GnDatabaseVerOrden, CutsAtTheFirstOrderByWhateverItsCase)
{
    m_query.SetSQL({QStringLiteral("select cod_pais, nom_pais, cod_mone from gn_paise order by "
                                   "nom_pais desc")});
    GnDatabase::VerOrden(&m_query, QStringLiteral("cod_pais"));
    EXPECT_EQ(m_query.SQL(),
              (QStringList{QStringLiteral("select cod_pais, nom_pais, cod_mone from gn_paise "),
                           QStringLiteral(" ORDER BY cod_pais")}));
    // The query had not been opened before, so VerOrden opened it. The lowest code in the
    // demonstration data is 0.
    EXPECT_EQ(FirstCountry(), 0);
}

TEST_P(GnDatabaseVerOrden, ABlankOrderingRemovesTheClause)
{
    m_query.SetSQL(kByName);
    // Two spaces count as no ordering. The third line disappears altogether instead of staying
    // behind as an empty string.
    GnDatabase::VerOrden(&m_query, QStringLiteral("  "));
    EXPECT_EQ(m_query.SQL(), kByName.mid(0, 2));
    EXPECT_TRUE(m_query.Active());

    const QStringList unordered{QStringLiteral("SELECT cod_pais FROM gn_paise")};
    m_query.SetSQL(unordered);
    m_query.Open();
    const qsizetype runs = m_log.size();
    // With no clause to remove and none to add the text stays the same, yet the statement runs
    // once more.
    GnDatabase::VerOrden(&m_query, QString());
    EXPECT_EQ(m_query.SQL(), unordered);
    EXPECT_TRUE(m_query.Active());
    EXPECT_EQ(m_log.size(), runs + 1) << "re-opened";
}

TEST_P(GnDatabaseVerOrden, AcceptsNamesNumbersDirectionsAndCommas)
{
    const struct
    {
        // The text handed to VerOrden. A number refers to a column of the select list, so "2 DESC"
        // sorts by nom_pais and the "1" after the line break by cod_pais.
        const char *ordering;
        // The code expected on the first record: 862 when the ordering puts that country on top, 0
        // when it puts the lowest code there.
        int first;
    } rows[] = {
        {"2 DESC", 862},              // VENEZUELA
        {"gn_paise.cod_pais asc", 0}, // qualified
        {" cod_mone DESC , cod_pais ", 862},
        {"cod_mone\tdesc,\r\n1", 862},
        {"cod_mone", 0},
        // Expressions both engines take as they are.
        {"UPPER(nom_pais) DESC", 862},
        {"\"cod_pais\" DESC NULLS LAST", 862},
        {"COALESCE(cod_mone, 0) DESC, LOWER (\"gn_paise\".nom_pais)", 862},
        {"(cod_pais) NULLS FIRST", 0},
#if defined(LIBDB_TEST_PG)
        {"nom_pais COLLATE \"C\" DESC", 862},
#else
        {"nom_pais COLLATE NOCASE DESC", 862},
#endif
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ordering);
        // Each row starts again from the ordering by name, so the result does not depend on the
        // row before it.
        m_query.SetSQL(kByName);
        GnDatabase::VerOrden(&m_query, QString::fromLatin1(row.ordering));
        // The text is appended exactly as given, with its outer spaces, tabs and line breaks;
        // nothing is trimmed or rewritten.
        EXPECT_EQ(m_query.SQL().last(), QStringLiteral(" ORDER BY ") + QLatin1String(row.ordering));
        ASSERT_TRUE(m_query.Active());
        EXPECT_EQ(FirstCountry(), row.first);
    }

    // A name with non-ASCII letters, here a column alias.
    m_query.SetSQL({QStringLiteral("SELECT cod_pais AS código_país FROM gn_paise")});
    // The letters ó and í are accepted in an unquoted name, and the database resolves the alias as
    // a sort key.
    GnDatabase::VerOrden(&m_query, QStringLiteral("código_país DESC"));
    ASSERT_TRUE(m_query.Active());
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("código_país"))->AsInteger(), 862);
}

TEST_P(GnDatabaseVerOrden, RefusesUnsafeTextAndLeavesTheOpenQueryAlone)
{
    m_query.SetSQL(kByName);
    m_query.Open();
    // Puts the cursor on the last record. A close and re-open would bring it back to the first,
    // which the comparison of RecNo with RecordCount would reveal.
    m_query.Last();
    const qsizetype runs = m_log.size();
    // The refusal comes before the statement is changed, the query closed or anything sent, so
    // text, cursor and log must all be as they were.
    EXPECT_THROW(GnDatabase::VerOrden(&m_query, QStringLiteral("1; DELETE FROM gn_divip")),
                 rtl::Exception);
    EXPECT_EQ(m_query.SQL(), kByName);
    EXPECT_TRUE(m_query.Active());
    EXPECT_EQ(m_query.RecNo(), m_query.RecordCount()) << "cursor kept";
    EXPECT_EQ(m_log.size(), runs);
}

TEST_P(GnDatabaseVerOrden, AFailingOpenLeavesTheChangedStatementAndTheQueryClosed)
{
    m_query.SetSQL(kByName);
    m_query.Open();
    // This text is a well-formed name and passes the check, so the error comes from the database
    // on opening. By then the old clause is gone, and it is not put back.
    EXPECT_THROW(GnDatabase::VerOrden(&m_query, QStringLiteral("no_existe")), rtl::EDatabaseError);
    EXPECT_EQ(m_query.SQL().last(), QStringLiteral(" ORDER BY no_existe"));
    EXPECT_FALSE(m_query.Active());
}

// GoogleTest instantiates by fixture class. The derived fixture therefore needs an instantiation
// of its own, and a new fixture without one would not run its tests.
INSTANTIATE_TEST_SUITE_P(Engines, GnDatabaseConnection, testing::ValuesIn(libdb_test::Engines()),
                         znmtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, GnDatabaseVerOrden, testing::ValuesIn(libdb_test::Engines()),
                         znmtest::EngineName);

} // namespace
