/*
 * Checks how host::SDatabase gets its connection parameters and what it does with driver ids and
 * isolation levels, without needing a database server. ScopedEnv sets ZNM_DB_* variables around
 * ParamsFromEnvironment, whose result is compared field by field. The remaining tests work on an
 * SDatabase that does not connect: it resolves conditional SQL for its driver id, reports why it
 * cannot open, and refuses isolation levels out of range.
 */
#include "host/data/SDatabase.h"
#include "platform/rtl/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("Cl4ve-Secreta");

// Sets the variables for one test and restores them after it.
class ScopedEnv
{
public:
    // Keeps the name pointer, not a copy, so the name must outlive the object; the tests pass
    // string literals.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        // Must be read before qputenv overwrites it. The flag is needed because qgetenv returns an
        // empty array both for an unset variable and for one set to empty.
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(SDatabaseParams, ReadFromTheEnvironment)
{
    ScopedEnv driver("ZNM_DB_DRIVER", "PG");
    ScopedEnv name("ZNM_DB_NAME", "nomina");
    ScopedEnv host("ZNM_DB_HOST", "/run/pg");
    ScopedEnv port("ZNM_DB_PORT", "5433");
    ScopedEnv user("ZNM_DB_USER", "padm");
    ScopedEnv password("ZNM_DB_PASSWORD", kPassword.toUtf8());
    const data::ConnectionParams p = host::SDatabase::ParamsFromEnvironment();
    EXPECT_EQ(p.DriverID, QStringLiteral("PG"));
    EXPECT_EQ(p.Database, QStringLiteral("nomina"));
    EXPECT_EQ(p.Server, QStringLiteral("/run/pg"));
    EXPECT_EQ(p.Port, 5433);
    EXPECT_EQ(p.UserName, QStringLiteral("padm"));
    EXPECT_EQ(p.Password, kPassword);
}

TEST(SDatabaseParams, DefaultsAndABadPort)
{
    for (const char *v : {"ZNM_DB_DRIVER", "ZNM_DB_NAME", "ZNM_DB_PORT"})
        qunsetenv(v);
    const data::ConnectionParams p = host::SDatabase::ParamsFromEnvironment();
    EXPECT_EQ(p.DriverID, QStringLiteral("SQLite"));
    EXPECT_EQ(p.Port, 0);

    // One text has a trailing letter, one is negative and one is above 65535, the highest TCP
    // port.
    for (const char *bad : {"54x", "-1", "70000"}) {
        SCOPED_TRACE(bad);
        ScopedEnv port("ZNM_DB_PORT", bad);
        EXPECT_THROW(host::SDatabase::ParamsFromEnvironment(), rtl::EConvertError);
    }
}

// MSSQL and ORA choose the SQL but have no driver on this platform.
TEST(SDatabaseDriverIds, WithoutAPlatformDriverTheyNameTheirSqlButDoNotConnect)
{
    for (const QString &id : {QStringLiteral("MSSQL"), QStringLiteral("ORA")}) {
        SCOPED_TRACE(id.toStdString());
        host::SDatabase db;
        db.SetParams({id, QStringLiteral("nomina"), QStringLiteral("srv"), 0,
                      QStringLiteral("padm"), kPassword});
        QStringList log;
        db.SetStatementLog([&](const host::LoggedStatement &s) { log << s.Text; });
        EXPECT_EQ(db.GetDriverName(), id);
        // Resolving needs only the driver id, so it works before any connection: MSSQL gives AM
        // and ORA gives AO.
        EXPECT_EQ(db.ResolveConditionalParts(QStringLiteral("A{IF MSSQL}M{fi}{IF ORA}O{fi}")),
                  id == QLatin1String("MSSQL") ? QStringLiteral("AM") : QStringLiteral("AO"));
        try {
            db.ExecSQL(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "connected";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(id)) << e.what();
            EXPECT_FALSE(e.Message().contains(kPassword)) << e.what();
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_TRUE(log.isEmpty());
    }
}

TEST(SDatabaseDriverIds, IsolationLevelsOutsideTheListAreRefused)
{
    host::SDatabase db;
    EXPECT_EQ(db.SIsolationLevel(), 0);
    EXPECT_FALSE(db.STransac());
    // 5 is accepted and 6 is not. The refused calls leave the stored level alone, so it still
    // reads 5 at the end.
    db.SetSIsolationLevel(5);
    EXPECT_THROW(db.SetSIsolationLevel(6), rtl::EDatabaseError);
    EXPECT_THROW(db.SetSIsolationLevel(-1), rtl::EDatabaseError);
    EXPECT_EQ(db.SIsolationLevel(), 5);
}

} // namespace
