#pragma once

// A data module logging to a fresh database of either engine, with the
// program master holding the codes the tests start with.

#include "tests/support/TestDatabase.h"

#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/data/SqlConnection.h"

#include <QSqlQuery>
#include <QStringList>
#include <memory>

namespace errorlogtest {

// A moment of the run, 15 March 2024.
constexpr rtl::TDate kFecProc = 45366.0;

class ErrorLogTest : public testing::TestWithParam<data::Engine>
{
protected:
    ErrorLogTest() : m_db(GetParam(), znmtest::Content::Schema)
    {
        m_database = std::make_unique<host::SDatabase>();
        m_database->SetParams(m_db.Params());
        for (const char *code : {"ABC", "ZNMPRGSE", "NOMINA"})
            Exec(QStringLiteral("INSERT INTO GN_PROGR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_PROG, "
                                "NOM_PROG, MOD_PROG, TIP_PROG) VALUES ('TEST', "
                                "'2024-03-15T08:00:00.000', 'A', '%1', 'PRUEBA', 'NM', 'P')")
                     .arg(QLatin1String(code)));
        m_module = std::make_unique<TDtmGnLibre>();
    }
    // The module goes first: its destruction may still write to the database.
    ~ErrorLogTest() override
    {
        m_module.reset();
        m_database.reset();
    }

    TDtmGnLibre &Log() { return *m_module; }
    void FreeModule() { m_module.reset(); }
    host::SDatabase &Database() { return *m_database; }
    data::Engine Engine() const { return GetParam(); }

    // A run of company 3, session 77, user PADM, program ZNMPRGSE, thread 5.
    void StartDirect()
    {
        Log().InicLog(QStringLiteral("ZNMPRGSE"), 3, 77, m_database.get(), QStringLiteral("PADM"),
                      kFecProc, QString(), 5);
    }
    void StartBatched()
    {
        Log().InicLogCache(QStringLiteral("ZNMPRGSE"), 3, 77, m_database.get(),
                           QStringLiteral("PADM"), kFecProc, QString(), 5);
    }

    void Exec(const QString &sql)
    {
        data::ExecChecked(m_db.Connection().Database(), sql, QStringLiteral("prueba"));
    }
    // An executed query on the test's own connection.
    QSqlQuery Query(const QString &sql)
    {
        QSqlQuery q(m_db.Connection().Database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q;
    }
    // The texts of GN_DLOGE in the order the rows were written.
    QStringList Texts()
    {
        QSqlQuery q = Query(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"));
        QStringList texts;
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    }
    // Makes inserts of rows whose text is FALLA fail, as a constraint would.
    void RejectTextFalla()
    {
        if (Engine() == data::Engine::SQLite) {
            Exec(QStringLiteral("CREATE TRIGGER TR_FALLA BEFORE INSERT ON GN_DLOGE "
                                "WHEN NEW.TXT_ERRO = 'FALLA' "
                                "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END"));
        } else {
            Exec(QStringLiteral("CREATE FUNCTION rechazar_falla() RETURNS trigger AS $$ BEGIN "
                                "IF NEW.TXT_ERRO = 'FALLA' THEN RAISE EXCEPTION 'fila rechazada'; "
                                "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            Exec(QStringLiteral("CREATE TRIGGER TR_FALLA BEFORE INSERT ON GN_DLOGE FOR EACH ROW "
                                "EXECUTE FUNCTION rechazar_falla()"));
        }
    }
    void AcceptTextFalla()
    {
        Exec(Engine() == data::Engine::SQLite
                 ? QStringLiteral("DROP TRIGGER TR_FALLA")
                 : QStringLiteral("DROP TRIGGER TR_FALLA ON GN_DLOGE"));
    }

private:
    znmtest::TestDatabase m_db;
    std::unique_ptr<host::SDatabase> m_database;
    std::unique_ptr<TDtmGnLibre> m_module;
};

} // namespace errorlogtest
