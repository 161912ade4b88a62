/*
 * Gives each database test its own database and plain SQL access to it. The test body runs between
 * SetUp and TearDown, and the helpers work in that span alone, since they go through the database
 * SetUp makes.
 */
#include "DbFixture.h"

#include "host/data/SQuery.h"
#include "platform/data/SqlConnection.h"

#include <QSqlQuery>

namespace hostdata_test {

std::vector<data::Engine> Engines()
{
#if defined(HOSTDATA_TEST_PG)
    return {data::Engine::PG};
#else
    return {data::Engine::SQLite};
#endif
}

void DbTest::SetUp()
{
    m_db = std::make_unique<znmtest::TestDatabase>(GetParam(), DbContent());
}

void DbTest::TearDown()
{
    m_db.reset();
}

void DbTest::Exec(const QString &sql) const
{
    data::ExecChecked(m_db->Connection().Database(), sql, QStringLiteral("test"));
}

QString DbTest::Scalar(const QString &sql) const
{
    // A failed statement throws; an empty text can mean no row or a NULL value.
    QSqlQuery query(m_db->Connection().Database());
    if (!query.exec(sql))
        throw data::ESqlError(QStringLiteral("test"), QStringLiteral("failed"), sql);
    return query.next() ? query.value(0).toString() : QString();
}

void DbTest::TerminateSession(host::SDatabase &db) const
{
    host::SQuery pid;
    pid.SetConnection(&db);
    // Asked through `db` itself, because pg_backend_pid names the session that runs it.
    pid.SetSQL({QStringLiteral("SELECT pg_backend_pid() AS PID")});
    pid.Open();
    Scalar(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)")
               .arg(pid.FieldByName(QStringLiteral("PID"))->AsInteger()));
}

} // namespace hostdata_test
