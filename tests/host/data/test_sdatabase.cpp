#include "DbFixture.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/Exception.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

using hostdata_test::DbTest;

class SDatabaseTest : public DbTest
{
protected:
    // Every statement that reaches the database, in order, beside the
    // events the test adds itself.
    QStringList events;

    void Attach(host::SDatabase &db)
    {
        db.SetParams(Params());
        db.SetStatementLog([this](const host::LoggedStatement &s) { events << s.Text; });
    }
};

TEST_P(SDatabaseTest, ConnectsOnDemandAndRunsAfterConnectOnceBeforeTheFirstStatement)
{
    host::SDatabase db;
    Attach(db);
    int calls = 0;
    QObject *sender = nullptr;
    db.SetAfterConnect([&](QObject *s) {
        ++calls;
        sender = s;
        events << QStringLiteral("after-connect");
        db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"));
    });
    EXPECT_FALSE(db.Connected());

    host::SQuery first;
    first.SetConnection(&db);
    first.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE")});
    first.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &db);

    host::SQuery second;
    second.SetConnection(&db);
    second.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_PROGR")});
    second.Open();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events, (QStringList{QStringLiteral("after-connect"),
                                   QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"),
                                   QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE"),
                                   QStringLiteral("SELECT COUNT(*) AS N FROM GN_PROGR")}));

    // A new connection gets its own after-connect run.
    db.Close();
    EXPECT_FALSE(db.Connected());
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE 1 = 0"));
    EXPECT_EQ(calls, 2);
}

TEST_P(SDatabaseTest, AfterConnectFailureClosesTheConnectionAndReachesTheCaller)
{
    host::SDatabase db;
    Attach(db);
    bool fail = true;
    db.SetAfterConnect([&](QObject *) {
        if (fail)
            throw rtl::EDatabaseError(QStringLiteral("set-up refused"));
    });
    host::SQuery query;
    query.SetConnection(&db);
    query.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE")});

    try {
        query.Open();
        FAIL() << "no error";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("set-up refused"));
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(events.isEmpty()) << "the statement ran: " << events.join('|').toStdString();

    fail = false;
    query.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(query.FieldByName(QStringLiteral("N"))->AsInteger(), 0);
}

TEST_P(SDatabaseTest, ExecSqlReportsRowsAndExplicitTransactionsRollBack)
{
    host::SDatabase db;
    Attach(db);
    EXPECT_EQ(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T1', 5)")), 1);
    EXPECT_EQ(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T2', 5)")), 1);
    EXPECT_EQ(db.ExecSQL(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 6 WHERE COD_EMPR = 1")), 2);

    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    EXPECT_THROW(db.StartTransaction(), rtl::EDatabaseError);
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT"));
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("2"));

    // With STransac each statement commits on its own; a failing one
    // leaves no transaction behind.
    db.SetSTransac(true);
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT WHERE NOM_TABL = 'T1'"));
    EXPECT_THROW(db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'T2', 7)")),
                 rtl::EDatabaseError);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("1"));
}

TEST_P(SDatabaseTest, ConditionalPartsFollowTheDriverName)
{
    host::SDatabase db;
    Attach(db);
    host::SQuery query;
    query.SetConnection(&db);
    // The parameter inside the MSSQL part is never bound here, so it may
    // stay without a value.
    query.SetSQL({QStringLiteral("SELECT COD_EMPR{IF MSSQL}, :PST_X AS X{fi}"),
                  QStringLiteral("  FROM GN_CORMT{IF ORA} WHERE 1 = 0{fi}")});
    ASSERT_EQ(query.Params().Count(), 1);
    query.Open();
    EXPECT_EQ(query.FieldCount(), 1);
    EXPECT_EQ(events.last(), QStringLiteral("SELECT COD_EMPR\n  FROM GN_CORMT"));
}

TEST_P(SDatabaseTest, ThePasswordNeverReachesAnErrorTextOrTheLog)
{
    const QString password = QStringLiteral("Cl4ve-Secreta");
    QStringList texts; // every message and logged item the test sees
    host::SDatabase db;
    data::ConnectionParams p = Params();
    p.Password = password;
    db.SetParams(p);
    db.SetStatementLog([&](const host::LoggedStatement &s) {
        texts << s.Text;
        for (const auto &[name, value] : s.Values)
            texts << name << value.ToString();
    });
    const auto expectError = [&](const std::function<void()> &run) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception &e) {
            texts << e.Message();
        }
    };

    host::SQuery q;
    q.setObjectName(QStringLiteral("QryPrueba"));
    q.SetConnection(&db);
    q.SetDebugMode(true);
    q.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    q.Open();
    q.SetSQL({QStringLiteral("SELECT * FROM GN_NO_EXISTE WHERE COD_EMPR = :PSM_COD_EMPR")});
    q.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    expectError([&] { q.Open(); });
    expectError([&] { db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT VALUES (NULL, NULL, 1)")); });

    // A connection that cannot be made names its database, not the password.
    data::ConnectionParams bad = p;
    bad.Database = GetParam() == data::Engine::SQLite
                       ? QStringLiteral("/no-such-folder/znm/nomina.db")
                       : QStringLiteral("no_such_database");
    db.SetParams(bad);
    expectError([&] { db.Open(); });
    EXPECT_TRUE(texts.last().contains(bad.Database)) << texts.last().toStdString();
    EXPECT_FALSE(db.Connected());

    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SDatabaseTest, ::testing::ValuesIn(hostdata_test::Engines()),
                         znmtest::EngineName);

} // namespace
