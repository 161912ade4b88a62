// Starting and ending the error log: identity, program code, statements.

#include "tests/library/errorlog/ErrorLogFixture.h"

#include "host/data/SQuery.h"
#include "library/errorlog/LogStatements.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"

namespace {

using errorlogtest::kFecProc;

// The TEST_P cases of this suite run once per engine. The plain TEST cases check statement texts
// and component properties, which need no open database.
class LogStart : public errorlogtest::ErrorLogTest
{
};

// The blanks at both ends of each line are part of the expected text, since lines are compared
// exactly. The stored user and program are trimmed in the condition but the parameters are not, so
// their values must arrive without trailing blanks. SQL Server joins text with + and CHAR.
const QStringList kAppendMssql{
    " UPDATE GN_DLOGE SET ",
    " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ",
    " WHERE COD_EMPR = :PSM_COD_EMPR ",
    "   AND RMT_LOGP = :PIN_RMT_LOGP ",
    "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
    "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
    "   AND RMT_THRD = :PIN_RMT_THRD "};
// This differs from the list above in the assignment only, with || and CHR; the condition has to
// stay the same in both, or an engine would append to other rows.
const QStringList kAppendOther{" UPDATE GN_DLOGE SET ",
                               " TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ",
                               " WHERE COD_EMPR = :PSM_COD_EMPR ",
                               "   AND RMT_LOGP = :PIN_RMT_LOGP ",
                               "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
                               "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
                               "   AND RMT_THRD = :PIN_RMT_THRD "};
// RMT_ERRO and its parameter stand on lines of their own, one in the column list and one in the
// values. They must come and go together, or the two lists would differ in length.
const QStringList kInsertOra{" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
                             "                       COD_EMPR, RMT_LOGP, COD_USUA, ",
                             "                       COD_PROG, FEC_PROC, ",
                             "                       RMT_THRD, TXT_ERRO  ",
                             ", RMT_ERRO ",
                             ") ",
                             " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
                             "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
                             "         :PST_COD_PROG, :PDT_FEC_PROC, ",
                             "         :PIN_RMT_THRD, :PST_TXT_ERRO  ",
                             ", :PIN_RMT_ERRO ",
                             ") "};
// Here RMT_ERRO is not named at all, so its value is left to the table.
const QStringList kInsertOther{" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
                               "                       COD_EMPR, RMT_LOGP, COD_USUA, ",
                               "                       COD_PROG, FEC_PROC, ",
                               "                       RMT_THRD, TXT_ERRO  ",
                               ") ",
                               " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
                               "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
                               "         :PST_COD_PROG, :PDT_FEC_PROC, ",
                               "         :PIN_RMT_THRD, :PST_TXT_ERRO  ",
                               ") "};

void ExpectLines(const QStringList &actual, const QStringList &expected)
{
    // The counts are checked first because the loop indexes both lists by the expected size. A
    // failed ASSERT leaves this helper only; the calling test goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size()) << actual.join('|').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

// The append tests for "MSSQL", the insert for "ORA", both exactly: every
// other id, a lower-case one too, gets the || append and no RMT_ERRO.
TEST(ErrorLogStatements, ChosenByTheExactDriverId)
{
    // The rows refer to the lists above instead of copying them. An empty driver id is a valid
    // case and takes the general forms of both statements.
    struct Row
    {
        const char *driver;
        const QStringList &append;
        const QStringList &insert;
    } rows[] = {{"MSSQL", kAppendMssql, kInsertOther},  {"ORA", kAppendOther, kInsertOra},
                {"mssql", kAppendOther, kInsertOther},  {"ora", kAppendOther, kInsertOther},
                {"SQLite", kAppendOther, kInsertOther}, {"PG", kAppendOther, kInsertOther},
                {"", kAppendOther, kInsertOther}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.driver);
        ExpectLines(errorlog::AppendStatement(QString::fromLatin1(row.driver)), row.append);
        ExpectLines(errorlog::InsertStatement(QString::fromLatin1(row.driver)), row.insert);
    }
}

TEST(ErrorLogComponents, DeclaredWithTheirStatementLines)
{
    TDtmGnLibre module;
    ExpectLines(module.QryGnProgr->SQL(), {"SELECT COD_PROG", "FROM GN_PROGR",
                                           "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"});
    ExpectLines(
        module.QryGnDlogeCount->SQL(),
        {"SELECT COUNT(COD_EMPR) AS CONTEO", "FROM GN_DLOGE", "WHERE COD_EMPR = :PSM_COD_EMPR",
         "  AND RMT_LOGP = :PIN_RMT_LOGP", "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
         "  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)", "  AND RMT_THRD = :PIN_RMT_THRD"});
    EXPECT_EQ(module.QryGnDlogeCount->ParamByName("PSM_COD_EMPR")->DataType(), data::ftSmallint);
    EXPECT_EQ(module.QryGnDlogeCount->ParamByName("PIN_RMT_THRD")->DataType(), data::ftInteger);
    // These two texts depend on the engine, so they stay empty until a full start knows the
    // database.
    EXPECT_TRUE(module.QryUpdGnDloge->SQL().isEmpty());
    EXPECT_TRUE(module.QryGnDlogeIns->SQL().isEmpty());
    // "WHERE 1 = 0" never returns a row. The query serves to describe the columns, so that new
    // rows can be collected in its cache and written later.
    ExpectLines(module.QryInsGnDlogeCache->SQL(),
                {"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,", "COD_EMPR, RMT_LOGP, COD_USUA,",
                 "COD_PROG, FEC_PROC, RMT_ERRO,", "RMT_THRD, TXT_ERRO", "FROM GN_DLOGE",
                 "WHERE 1 = 0"});
    EXPECT_TRUE(module.QryInsGnDlogeCache->CachedUpdates());
    const data::TField *rmtErro = module.QryInsGnDlogeCache->FieldByName("RMT_ERRO");
    // The number is generated by the database: the field is read-only and takes no part in
    // updates, so a cached insert does not try to send a value for it.
    EXPECT_EQ(rmtErro->AutoGenerateValue(), data::arAutoInc);
    EXPECT_TRUE(rmtErro->ReadOnly());
    EXPECT_FALSE(rmtErro->InUpdate());
    // This size is the 1024 limit that entries of the client list are cut to, while the auxiliary
    // list below uses a memo and takes a packet's longer texts whole.
    EXPECT_EQ(module.CdsRptErrores->FieldByName("TXT_ERRO")->Size(), 1024);
    EXPECT_EQ(module.CdsRptErrorAux->FieldByName("TEX_EROR")->DataType(), data::ftMemo);
    EXPECT_FALSE(module.CdsRptErrores->Active());
    // Designed against the library's own connection until a start points
    // them at the caller's.
    for (host::SQuery *q : {module.QryGnProgr, module.QryGnDlogeCount, module.QryUpdGnDloge,
                            module.QryGnDlogeIns, module.QryInsGnDlogeCache}) {
        // Being a child of the module, each query is deleted with it by Qt.
        EXPECT_EQ(q->parent(), &module);
        EXPECT_EQ(q->Connection(), module.DBGnLibre) << q->objectName().toStdString();
    }
}

TEST_P(LogStart, FullStartSetsTheRunAndBuildsTheStatementsForItsEngine)
{
    // Both fields are filled before the start to show that they are treated differently: the user
    // is kept, while the program code is replaced.
    Log().gStCodUsua = QStringLiteral("OTRO");
    Log().gStCodProg = QStringLiteral("VIEJO");
    StartDirect();
    EXPECT_EQ(Log().gStCodUsua, "OTRO"); // a user set beforehand stays
    EXPECT_EQ(Log().gStCodProg, "ZNMPRGSE");
    EXPECT_EQ(Log().gSmCodigoEmpresa, 3);
    EXPECT_EQ(Log().gInRmtLogP, 77);
    EXPECT_EQ(Log().gInRmtThrd, 5);
    EXPECT_EQ(Log().gDtFecProc, kFecProc);
    EXPECT_FALSE(Log().gBoIndErro);
    EXPECT_TRUE(Log().CdsRptErrores->Active());
    EXPECT_EQ(Log().CdsRptErrores->RecordCount(), 0);
    // The engines of this suite all get the general statements; the forms for "MSSQL" and "ORA"
    // are covered by the text comparison above.
    ExpectLines(Log().QryUpdGnDloge->SQL(), kAppendOther);
    ExpectLines(Log().QryGnDlogeIns->SQL(), kInsertOther);
    // The program lookup is closed again once its code has been taken.
    EXPECT_EQ(Log().QryGnProgr->Active(), false);
    EXPECT_EQ(Log().QryGnDlogeCount->Connection(), &Database());
    EXPECT_EQ(Log().QryInsGnDlogeCache->Connection(), &Database());
}

TEST_P(LogStart, UserOfBlanksIsReplaced)
{
    // Blanks and tabs alone count as no user, so the start's own user is taken instead.
    Log().gStCodUsua = QStringLiteral(" \t ");
    StartDirect();
    EXPECT_EQ(Log().gStCodUsua, "PADM");
}

// The lookup ignores case and the stored spelling wins, so "abc" becomes "ABC". A code that the
// master lacks leaves an empty program code and raises no error; only having no name to look up
// does that.
TEST_P(LogStart, ProgramCodeTakesTheMastersSpellingOrNothing)
{
    struct Row
    {
        const char *given;
        const char *expected;
    } rows[] = {{"abc", "ABC"}, {"NOEXISTE", ""}, {"nomina", "NOMINA"}};
    // The same module is started again for each row, so an unknown code must also clear what the
    // row before it had set.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.given);
        Log().InicLog(QString::fromLatin1(row.given), 3, 77, &Database(), "PADM", kFecProc,
                      QString(), 5);
        EXPECT_EQ(Log().gStCodProg.toStdString(), row.expected);
    }
}

// A blank program code comes from the host executable: its file name
// without any ".exe", whatever the case; the lookup then gets that name.
TEST_P(LogStart, BlankProgramFallsBackToTheExecutableName)
{
    struct Row
    {
        const char *exe;
        const char *looked;
    } rows[] = {{"C:\\Talvex\\NOMINA.EXE", "NOMINA"},
                {"C:\\Talvex\\Nomina.Exe", "Nomina"},
                {"/opt/talvex/nomina.exe.EXE", "nomina"},
                {"C:\\Talvex\\Nomina", "Nomina"}};
    QString bound;
    // The master's spelling hides which name was looked up, so the parameter is caught as the
    // statement runs. Parameters of other names are ignored.
    Database().SetStatementLog([&](const host::LoggedStatement &s) {
        for (const auto &v : s.Values)
            if (v.first == QLatin1String("PSTCODPROG"))
                bound = v.second.ToString();
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.exe);
        // The replaced executable name lasts for one pass of the loop, as the object is destroyed
        // at its end.
        ui::ScopedExeName exe(QString::fromLatin1(row.exe));
        Log().gStCodProg = QStringLiteral("VIEJO"); // replaced even by a blank code
        Log().InicLog(QStringLiteral("   "), 3, 77, &Database(), "PADM", kFecProc, QString(), 5);
        EXPECT_EQ(bound.toStdString(), row.looked);
        EXPECT_EQ(Log().gStCodProg, "NOMINA"); // the master matches ignoring case
    }
}

// A start works in a fixed order. The list, the flag, the company and the connections are dealt
// with before the program code is resolved; process, thread, date and statements come after it. A
// failure in between leaves a mix of the new and the earlier run.
TEST_P(LogStart, NoProgramCodeAtAllFailsAfterTheFirstSteps)
{
    StartDirect();
    Log().GrabarLogQ2Cli(QStringLiteral("anterior"));
    host::SDatabase other;
    other.SetParams(Database().Params());
    // Without its ending this file name is empty, so neither the argument nor the executable gives
    // a code.
    ui::ScopedExeName exe(QStringLiteral("C:\\Talvex\\.EXE"));
    try {
        // The arguments differ from those of the first start, so each check below can tell whether
        // the new value was taken or the old one stayed.
        Log().InicLog(QString(), 9, 88, &other, "NUEVO", kFecProc + 1, QString(), 6);
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al iniciar Log de Errores: El código de programa no ha "
                               "sido encontrado en el maestro de programas.");
    }
    EXPECT_EQ(Log().CdsRptErrores->RecordCount(), 0);
    EXPECT_FALSE(Log().gBoIndErro);
    EXPECT_EQ(Log().gSmCodigoEmpresa, 9);
    EXPECT_EQ(Log().QryGnDlogeCount->Connection(), &other);
    // The rest of the earlier run stays.
    EXPECT_EQ(Log().gInRmtLogP, 77);
    EXPECT_EQ(Log().gInRmtThrd, 5);
    EXPECT_EQ(Log().gDtFecProc, kFecProc);
    ExpectLines(Log().QryGnDlogeIns->SQL(), kInsertOther);
}

TEST_P(LogStart, LookupErrorPassesUnchangedWithTheQueryClosed)
{
    // Without the master table the lookup itself fails. The query must be closed on this path as
    // well as after a successful lookup.
    Exec(QStringLiteral("DROP TABLE GN_PROGR"));
    EXPECT_THROW(StartDirect(), data::ESqlError);
    EXPECT_FALSE(Log().QryGnProgr->Active());
}

// An error is recorded before each restart, so there is a row and a raised flag to clear. Changing
// between direct and batched starts shows that both kinds do it.
TEST_P(LogStart, EveryStartEmptiesTheListAndClearsTheFlag)
{
    StartDirect();
    Log().GrabarLogQ2Cli(QStringLiteral("uno"));
    StartBatched();
    EXPECT_FALSE(Log().gBoIndErro);
    EXPECT_EQ(Log().CdsRptErrores->RecordCount(), 0);
    Log().GrabarLogQ2Cli(QStringLiteral("dos"));
    StartDirect();
    EXPECT_FALSE(Log().gBoIndErro);
    EXPECT_EQ(Log().CdsRptErrores->RecordCount(), 0);
}

TEST_P(LogStart, ClientOnlyStartKeepsTheFullStartsRun)
{
    StartBatched();
    Log().GrabarLogQ2Cli(QStringLiteral("uno"));
    // The start without arguments resets the list and the flag but keeps the identity and the
    // statements, which is why the module can go on writing to the table.
    Log().InicLog();
    EXPECT_FALSE(Log().gBoIndErro);
    EXPECT_EQ(Log().CdsRptErrores->RecordCount(), 0);
    EXPECT_EQ(Log().gSmCodigoEmpresa, 3);
    EXPECT_EQ(Log().gInRmtLogP, 77);
    EXPECT_EQ(Log().gInRmtThrd, 5);
    ExpectLines(Log().QryUpdGnDloge->SQL(), kAppendOther);
    ExpectLines(Log().QryGnDlogeIns->SQL(), kInsertOther);
    // ... and writes directly again.
    Log().GrabarLogQ2(QStringLiteral("directo"));
    EXPECT_EQ(Texts(), QStringList{"directo"});
}

TEST(ErrorLogClientStart, OpensTheListWithoutADatabase)
{
    TDtmGnLibre module;
    // The flag is raised by hand to show that the start lowers it.
    module.gBoIndErro = true;
    module.InicLog();
    EXPECT_FALSE(module.gBoIndErro);
    EXPECT_TRUE(module.CdsRptErrores->Active());
    module.GrabarLogQ2Cli(QStringLiteral("x"));
    EXPECT_EQ(module.CdsRptErrores->RecordCount(), 1);
}

// Closing only reports the time; it does not write the cache. A batched run has to call
// AplicarLogCache itself, or its rows stay out of the table.
TEST_P(LogStart, CerrarLogGivesNowAndLeavesPendingRowsPending)
{
    StartBatched();
    Log().GrabarLogQ2(QStringLiteral("pendiente"));
    rtl::TDateTime end = 0;
    const rtl::TDateTime before = rtl::Now();
    Log().CerrarLog(12345.0, end);
    // The clock is read before and after the call, so the result is checked against a range
    // instead of one exact moment.
    EXPECT_GE(end, before);
    EXPECT_LE(end, rtl::Now());
    EXPECT_EQ(Log().QryInsGnDlogeCache->ChangeCount(), 1);
    EXPECT_TRUE(Texts().isEmpty());
}

// Supplies the engines for the TEST_P cases; the plain TEST cases in this file are not affected.
INSTANTIATE_TEST_SUITE_P(Engines, LogStart, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
