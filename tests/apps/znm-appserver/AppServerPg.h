/*
 * Gives each test a PostgreSQL database with demo data, a role with a password, and helpers to
 * reach it through a server process. A test passes the file from Ini() to an AppServerProcess,
 * connects with the settings from Client(), sends calls built by Generar() and then compares
 * tables with ExpectComplete(). The row counts run on the fixture's own connection, so they do not
 * depend on what the server answers.
 */
#pragma once

// znm-appserver processes on a test database of the fixture's PostgreSQL
// server, and a login of the test's own.
#include "AppServerProcess.h"
#include "tests/server/remote/RemotePg.h"

#include "server/Catalog.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <thread>

class AppServerPg : public testing::Test
{
protected:
    AppServerPg() : m_db(data::Engine::PG, znmtest::Content::Demo), m_role(m_db) {}

    // A settings file for a server of this database.
    QString Ini(const QString &name)
    {
        znmtest::AppServerIni ini;
        ini.Database = znmtest::ServiceDatabase(m_db);
        // The process id keeps test programs that run at once apart. Within one program the same
        // name gives the same file, written anew.
        const QString file =
            QStringLiteral(ZNM_BINARY_DIR "/test-tmp/%1-%2.ini").arg(name).arg(getpid());
        ini.Write(file);
        m_files << file;
        return file;
    }

    remote::ClientSettings Client(const QStringList &addresses) const
    {
        remote::ClientSettings c;
        c.Addresses = addresses;
        c.CAFile = znmtest::TlsFile("ca.crt");
        c.ConnectTimeout = std::chrono::seconds(2);
        return c;
    }

    static rtl::Variant Generar(const QString &table, int32_t next)
    {
        using rtl::Variant;
        return Variant(QList<Variant>{Variant(table), Variant(int32_t(1)), Variant(int32_t(2026)),
                                      Variant(int32_t(1)), Variant(next)});
    }

    // Returns -1 when no count could be read, so that a failed query is not taken for an empty
    // table.
    int Rows(const QString &table, int sequence)
    {
        QSqlQuery q(m_db.Connection().Database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND ANO_PRES = 2026 "
                                 "AND SEC_PRES = :s")
                      .arg(table));
        q.bindValue(QStringLiteral(":s"), sequence);
        EXPECT_TRUE(q.exec());
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Every table copied whole for `sequence`.
    void ExpectComplete(int sequence)
    {
        for (const QString &table : server::BudgetTableNames())
            EXPECT_EQ(Rows(table, sequence), Rows(table, 1)) << table.toStdString();
    }

    ~AppServerPg() override
    {
        for (const QString &f : std::as_const(m_files))
            QFile::remove(f);
    }

    // Must stay ahead of m_role, which is built from it and destroyed before it.
    znmtest::TestDatabase m_db;
    znmtest::PasswordRole m_role;
    QStringList m_files;
};
