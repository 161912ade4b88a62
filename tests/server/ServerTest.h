#pragma once

// What the server tests share: a demo database on the engine under test,
// the built-in server on it, and reading rows back for comparison.

#include "tests/support/TestDatabase.h"

#include "platform/appserver/AppServer.h"
#include "server/NmPrgseServer.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <memory>

namespace servertest {

class ServerTest : public testing::TestWithParam<data::Engine>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<znmtest::TestDatabase>(GetParam(), znmtest::Content::Demo);
        data::ConnectionParams params = m_db->Params();
        // SQLite takes no login; the name still reaches the audit columns.
        if (GetParam() == data::Engine::SQLite)
            params.UserName = QStringLiteral("PRUEBA01");
        m_params = params;
        m_server = appserver::CreateServer(server::kNmPrgseProgId, params);
    }
    void TearDown() override
    {
        m_server.reset();
        m_db.reset();
    }

    data::SqlConnection &Db() { return m_db->Connection(); }
    appserver::IAppServer &Server() { return *m_server; }
    const data::ConnectionParams &Params() const { return m_params; }

    // Every row of a query, each as its column values.
    QList<QVariantList> Rows(const QString &sql)
    {
        QSqlQuery q(Db().Database());
        if (!q.exec(sql))
            ADD_FAILURE() << sql.toStdString();
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }
    qlonglong Scalar(const QString &sql)
    {
        const QList<QVariantList> rows = Rows(sql);
        return rows.isEmpty() ? -1 : rows[0][0].toLongLong();
    }
    void Exec(const QString &sql)
    {
        data::ExecChecked(Db().Database(), sql, QStringLiteral("Preparación de la prueba"));
    }

private:
    std::unique_ptr<znmtest::TestDatabase> m_db;
    data::ConnectionParams m_params;
    std::unique_ptr<appserver::IAppServer> m_server;
};

} // namespace servertest
