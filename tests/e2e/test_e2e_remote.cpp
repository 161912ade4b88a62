// The module's whole batch run of the demo budget through the remote
// application server (the service of znm-appserver on loopback, TLS, a
// PostgreSQL login per session) gives the same nine tables as the run
// through the in-process server.
#include "tests/e2e/E2eSupport.h"
#include "tests/server/remote/RemotePg.h"

#include "server/Catalog.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using znmtest::PasswordRole;
using znmtest::TestDatabase;

namespace {

const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");

// The rows of sequence 2 of a table, every column but the time of the
// copy, in one order.
QStringList Rows(TestDatabase &db, const server::TableDef &table)
{
    QStringList columns;
    for (const server::ColumnDef &c : table.Columns)
        if (c.Name != QLatin1String("ACT_HORA"))
            columns << c.Name;
    QSqlQuery q(db.Connection().Database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE SEC_PRES = 2 ORDER BY %1")
                           .arg(columns.join(u", "), table.Name)));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

data::ConnectionParams As(const TestDatabase &db, const PasswordRole &role)
{
    data::ConnectionParams p = db.Params();
    p.UserName = role.Name();
    p.Password = role.Password();
    return p;
}

} // namespace

TEST(E2eRemote, TheBatchRunThroughTheRemoteServerGivesTheSameNineTables)
{
    TestDatabase local(data::Engine::PG, znmtest::Content::Demo);
    TestDatabase served(data::Engine::PG, znmtest::Content::Demo);
    PasswordRole localRole(local);
    PasswordRole servedRole(served);
    {
        e2e::LoadedModule module(As(local, localRole));
        module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_EQ(module.Accept().Texts(), QStringList{kSuccess});
    }

    znmtest::Served service(served);
    remote::RegisterRemoteServer(server::kNmPrgseProgId, server::kNmPrgseClassId, service.Client());
    {
        e2e::LoadedModule module(As(served, servedRole));
        module.Fill(QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_EQ(module.Accept().Texts(), QStringList{kSuccess});
    }

    for (const QString &name : server::BudgetTableNames()) {
        SCOPED_TRACE(name.toStdString());
        const server::TableDef &table = *server::FindTable(name);
        QStringList expected = Rows(local, table);
        QStringList got = Rows(served, table);
        EXPECT_FALSE(expected.isEmpty());
        // The two logins differ by name only: the audit user is each one's.
        expected.replaceInStrings(localRole.Name().left(8), QStringLiteral("<usuario>"));
        got.replaceInStrings(servedRole.Name().left(8), QStringLiteral("<usuario>"));
        EXPECT_EQ(got, expected);
    }
}
