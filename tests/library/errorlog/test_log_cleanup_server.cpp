// The clean-up against the application server stand-in on a real database:
// what is deleted, what stays, and the server's refusals.

#include "tests/library/errorlog/ErrorLogFixture.h"

#include "host/data/SDCOMConnection.h"
#include "platform/rtl/Exception.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"

namespace {

// Adds a server connection and rows of two sessions to the error log fixture, so that each test
// can see both what goes and what has to stay.
class LogCleanupServer : public errorlogtest::ErrorLogTest
{
protected:
    LogCleanupServer()
    {
        m_server.SetServerName(server::kNmPrgseProgId);
        m_server.SetConnectionParams(Database().Params());
        // The run of session 77 and, beside it, session 78 of the same user.
        StartDirect();
        // Together with the next two writes this leaves three rows in GN_DLOGE: two for session
        // 77, one per thread, and one for session 78.
        Log().GrabarLogQ2(QStringLiteral("error de la corrida"));
        Log().gInRmtThrd = 6;
        Log().GrabarLogQ2(QStringLiteral("otro hilo"));
        Log().InicLog(QStringLiteral("ZNMPRGSE"), 3, 78, &Database(), "PADM",
                      errorlogtest::kFecProc, QString(), 5);
        Log().GrabarLogQ2(QStringLiteral("otra corrida"));
        // The header and registry rows are inserted by plain SQL, one per session in each table,
        // with the codes stored in upper case.
        for (int session : {77, 78}) {
            Exec(QStringLiteral("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, EST_PROC) VALUES ('PADM', "
                                "'2024-03-15T08:00:00.000', 'A', 3, %1, 'PADM', 'ZNMPRGSE', "
                                "'2024-03-15T00:00:00.000', 'T')")
                     .arg(session));
            Exec(QStringLiteral("INSERT INTO GN_RGPRO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                "RMT_IPRO, COD_USUA, COD_PROG, FEC_PROC, EST_PROC) VALUES ('PADM', "
                                "'2024-03-15T08:00:00.000', 'A', 3, %1, 'PADM', 'ZNMPRGSE', "
                                "'2024-03-15T00:00:00.000', 'T')")
                     .arg(session));
        }
    }
    // Runs before the destructor of the base class, so the connection is closed while the base
    // fixture still exists.
    ~LogCleanupServer() override { m_server.Close(); }

    // Sessions that still have rows in `table`, in order.
    QList<int> Sessions(const char *table, const char *column = "RMT_LOGP")
    {
        // Table and column names cannot be bound as parameters, so they are put into the text;
        // callers pass literals. Duplicates are kept, which lets a test count rows: 77, 77, 78
        // means two lines for session 77.
        QSqlQuery q = Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                .arg(QLatin1String(column), QLatin1String(table)));
        QList<int> sessions;
        while (q.next())
            sessions << q.value(0).toInt();
        return sessions;
    }

    host::SDCOMConnection m_server;
};

TEST_P(LogCleanupServer, LogErrorsDeletesTheRunsLinesAndHeader)
{
    // The codes differ from the stored ones in case and trailing blanks and must match all the
    // same. Session 78 has the same user and program, so only the session number protects it.
    Log().LimpiarLogErrores(&m_server, 3, 77, QStringLiteral("padm  "), QStringLiteral("znmprgse"));
    EXPECT_EQ(Sessions("GN_DLOGE"), QList<int>{78});
    EXPECT_EQ(Sessions("GN_LOGPR"), QList<int>{78});
    // The process registry is not part of the log clean-up and keeps both rows.
    EXPECT_EQ(Sessions("GN_RGPRO", "RMT_IPRO"), (QList<int>{77, 78}));
}

TEST_P(LogCleanupServer, RefusedDetailLeavesTheHeaderUnsent)
{
    auto plan = std::make_shared<znmtest::FaultPlan>();
    // The number selects the call to refuse, here the first, which is the detail deletion.
    plan->Refuse(QStringLiteral("EjecutarSQL"), 1, QStringLiteral("Tabla bloqueada"));
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
    try {
        Log().LimpiarLogErrores(&m_server, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Detalle del Log de Errores: Tabla bloqueada");
    }
    EXPECT_EQ(plan->Calls(QStringLiteral("EjecutarSQL")), 1);
    // All three lines are still there, so the refused statement had no effect.
    EXPECT_EQ(Sessions("GN_DLOGE"), (QList<int>{77, 77, 78}));
    EXPECT_EQ(Sessions("GN_LOGPR"), (QList<int>{77, 78}));
}

// Nothing is undone: the lines are gone when the header deletion fails.
TEST_P(LogCleanupServer, RefusedHeaderLeavesTheLinesDeleted)
{
    auto plan = std::make_shared<znmtest::FaultPlan>();
    // Refusing the second call lets the detail deletion through and stops the header.
    plan->Refuse(QStringLiteral("EjecutarSQL"), 2, QStringLiteral("Sin permiso"));
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
    try {
        Log().LimpiarLogErrores(&m_server, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Log de Errores: Sin permiso");
    }
    EXPECT_EQ(Sessions("GN_DLOGE"), QList<int>{78});
    // The header of session 77 remains without its lines.
    EXPECT_EQ(Sessions("GN_LOGPR"), (QList<int>{77, 78}));
}

TEST_P(LogCleanupServer, ProcessRegistryDeletesTheRunsRow)
{
    // Deletes session 78 this time, which leaves 77 for the refusal below.
    Log().LimpiarRegistroProc(&m_server, 3, 78, QStringLiteral("padm"), QStringLiteral("ZnmPrgse"));
    EXPECT_EQ(Sessions("GN_RGPRO", "RMT_IPRO"), QList<int>{77});
    EXPECT_EQ(Sessions("GN_LOGPR"), (QList<int>{77, 78}));

    auto plan = std::make_shared<znmtest::FaultPlan>();
    // The plan is created after the successful deletion, so call 1 is the next one made.
    plan->Refuse(QStringLiteral("EjecutarSQL"), 1, QStringLiteral("Proceso en curso"));
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
    try {
        Log().LimpiarRegistroProc(&m_server, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Registro del Proceso: Proceso en curso");
    }
    // Same content as before the refused call.
    EXPECT_EQ(Sessions("GN_RGPRO", "RMT_IPRO"), QList<int>{77});
}

// The codes are sent as given, and trailing blanks count on neither side.
TEST_P(LogCleanupServer, ProcessRegistryIgnoresTrailingBlanksOfTheCodes)
{
    // The padded codes reach the server unchanged; the match comes from the RTRIM that the
    // statement applies to column and parameter alike.
    Log().LimpiarRegistroProc(&m_server, 3, 78, QStringLiteral("padm    "),
                              QStringLiteral("ZnmPrgse  "));
    EXPECT_EQ(Sessions("GN_RGPRO", "RMT_IPRO"), QList<int>{77});
    // Leading blanks still count.
    Log().LimpiarRegistroProc(&m_server, 3, 77, QStringLiteral(" PADM"),
                              QStringLiteral("ZNMPRGSE"));
    // RTRIM leaves the blank in front of " PADM", so no row matches. The row stays, and deleting
    // nothing raises no error.
    EXPECT_EQ(Sessions("GN_RGPRO", "RMT_IPRO"), QList<int>{77});
}

// Runs the tests on every engine, since the blank and case handling they check is done by the
// database's own SQL functions.
INSTANTIATE_TEST_SUITE_P(Engines, LogCleanupServer, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
