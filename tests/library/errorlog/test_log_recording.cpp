// Recording errors: entry texts, driver prefixes, the client list, the text
// file and direct writing into GN_DLOGE.

#include "tests/library/errorlog/ErrorLogFixture.h"

#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <cstdint>

namespace {

// Every TEST_P of this suite runs once for each engine listed at the end of the file. Plain TEST
// cases above it need only the client list or the text file, so they run once and without a
// database.
class LogRecording : public errorlogtest::ErrorLogTest
{
};

// Row numbers start at 1. The call leaves the list positioned on the row it read.
QString ClientText(TDtmGnLibre &log, int recNo)
{
    log.CdsRptErrores->SetRecNo(recNo);
    return log.CdsRptErrores->FieldByName("TXT_ERRO")->AsString();
}

QString Repeat(QChar c, int n)
{
    return QString(n, c);
}

// A module with only its client list started.
struct ClientLog
{
    TDtmGnLibre module;
    // The start without arguments opens the client list and needs no database. Without it the
    // first recording would end in EDatabaseError.
    ClientLog() { module.InicLog(); }
    // Recording adds rows at the end, so moving to the last row gives the newest entry. One log
    // can therefore serve a whole table of cases without being restarted.
    QString Last()
    {
        module.CdsRptErrores->Last();
        return module.CdsRptErrores->FieldByName("TXT_ERRO")->AsString();
    }
};

TEST(ErrorLogEntry, CodeTexts)
{
    struct Row
    {
        const char *name;
        rtl::Variant code;
        const char *expected;
    } rows[] = {
        {"integer", rtl::Variant(int32_t(7)), "<b>7:</b>  Not found"},
        {"numeric text", rtl::Variant("007"), "<b>7:</b>  Not found"},
        {"half", rtl::Variant(2.5), "<b>3:</b>  Not found"},
        {"negative", rtl::Variant(int32_t(-3)), "<b>-3:</b>  Not found"},
        {"negative half", rtl::Variant(-2.5), "<b>-3:</b>  Not found"},
        {"zero", rtl::Variant(int32_t(0)), "<b>0:</b>  Not found"},
        {"lowest 32-bit", rtl::Variant(int32_t(INT32_MIN)), "<b>-2147483648:</b>  Not found"},
        {"16-bit", rtl::Variant(int16_t(-32768)), "<b>-32768:</b>  Not found"},
        {"64-bit", rtl::Variant((long long)(123456789012345678)),
         "<b>123456789012345678:</b>  Not found"},
        {"unassigned", rtl::Variant(), "<b>0:</b>  Not found"},
        {"text", rtl::Variant("ORA-00942"), "<b>ORA-00942:</b>  Not found"},
    };
    ClientLog log;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        log.module.GrabarLogCli(row.code, QStringLiteral("Not found"));
        EXPECT_EQ(log.Last().toStdString(), row.expected);
    }
}

// A null code has no text: the variant's conversion error reaches the
// caller, after the flag was set and before anything was written.
TEST(ErrorLogEntry, NullCodeFailsWithTheVariantError)
{
    ClientLog log;
    EXPECT_THROW(log.module.GrabarLogCli(rtl::Variant::Null(), "x"), rtl::EVariantError);
    EXPECT_TRUE(log.module.gBoIndErro);
    EXPECT_EQ(log.module.CdsRptErrores->RecordCount(), 0);
}

// Prefixes go one after another in a fixed order, each wherever it occurs. In "[SQL
// [Phys]Server]a" removing "[Phys]" leaves "[SQL Server]a", whose prefix is still to come, so "a"
// remains. In "[Ph[ODBC]ys]b" the joined "[Phys]" stays because its turn has passed. "dbo." is
// matched inside words too, so "odbo.x" gives "ox".
TEST(ErrorLogEntry, DriverPrefixesAreRemovedIgnoringCase)
{
    struct Row
    {
        const char *message;
        const char *expected;
    } rows[] = {
        {"[Microsoft][ODBC SQL Server Driver][SQL Server]Invalid object name 'dbo.T'.",
         "[ODBC SQL Server Driver]Invalid object name 'T'."},
        {"[PHYS]x[phys]y", "xy"},
        {"[FireDAC][Phys][ODBC]fallo", "fallo"},
        {"[SQL Server Native Client 10.0][SQL Server Native Client 11.0]"
         "[sql server native client 12.0]fin",
         "fin"},
        {"DBO.TABLA y Dbo.Otra", "TABLA y Otra"},
        {"[Oracle][ODBC]ORA-00942", "[Oracle]ORA-00942"},
        {"[SQL Server Native Client 9.0]x", "[SQL Server Native Client 9.0]x"},
        // Removing one prefix may join the text into another that comes
        // later in the list, never into one that came before.
        {"[SQL [Phys]Server]a", "a"},
        {"[Ph[ODBC]ys]b", "[Phys]b"},
        // No '[' and no "dbo.": kept as it is, whatever else it holds.
        {"sin prefijo: la tabla NM_PREPA.", "sin prefijo: la tabla NM_PREPA."},
        {"dbo sin punto, .dbo y db.o] ß", "dbo sin punto, .dbo y db.o] ß"},
        {"dbo.", ""},
        {"a.dBo.b.DBO.", "a.b."},
        {"odbo.x", "ox"},
    };
    ClientLog log;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        // The rows hold a letter outside ASCII, so the literal is read as UTF-8; toStdString gives
        // UTF-8 back for the comparison.
        log.module.GrabarLogQ2Cli(QString::fromUtf8(row.message));
        EXPECT_EQ(log.Last().toStdString(), row.expected);
    }
}

TEST(ErrorLogClientList, TrimmedAndCutTo1024)
{
    ClientLog log;
    log.module.GrabarLogQ2Cli(QStringLiteral(" \t hola \r\n"));
    EXPECT_EQ(log.Last(), "hola");
    // The message is cleaned before the code is put in front: dropping "[Phys]" leaves blanks on
    // both sides of "hola", and these are trimmed, so only the two blanks after the code remain.
    log.module.GrabarLogCli(rtl::Variant(int32_t(1)), QStringLiteral("  [Phys] hola  "));
    EXPECT_EQ(log.Last(), "<b>1:</b>  hola");

    const QString longText = Repeat('x', 1500);
    log.module.GrabarLogQ2Cli(longText);
    EXPECT_EQ(log.Last(), longText.left(1024));
    log.module.GrabarLogCli(rtl::Variant(int32_t(12)), longText);
    // The limit covers the code as well. "<b>12:</b>  " takes 12 characters, which leaves room for
    // 1012 of the 1500 x's.
    EXPECT_EQ(log.Last(), (QStringLiteral("<b>12:</b>  ") + longText).left(1024));
    // Four recordings give four rows: the client list gets a row per error and never joins texts,
    // unlike direct writing into the table.
    EXPECT_EQ(log.module.CdsRptErrores->RecordCount(), 4);
    EXPECT_TRUE(log.module.gBoIndErro);
}

// The flag is raised before the list is touched, so it reports an error even when the recording
// itself fails on the closed list.
TEST(ErrorLogClientList, RecordingBeforeAnyStartFails)
{
    TDtmGnLibre module;
    EXPECT_THROW(module.GrabarLogQ2Cli(QStringLiteral("x")), rtl::EDatabaseError);
    EXPECT_TRUE(module.gBoIndErro);
}

TEST(ErrorLogClientList, CopiarErroresAppendsThePacketsTexts)
{
    data::TDataSet source;
    source.AddField(QStringLiteral("TEX_EROR"), data::ftMemo);
    source.CreateDataSet();
    for (const QString &t :
         {QStringLiteral("primero"), Repeat('y', 1500), QStringLiteral("  tercero ")})
        source.AppendRecord({rtl::Variant(t)});
    const QString packet = data::SaveToXml(source);

    ClientLog log;
    log.module.GrabarLogQ2Cli(QStringLiteral("propio"));
    // Recording "propio" raised the flag. It is lowered by hand so that the last check can show
    // that copying does not raise it.
    log.module.gBoIndErro = false;
    log.module.CopiarErrores(packet);
    log.module.CopiarErrores(packet); // the auxiliary list starts again each time
    // One own entry plus three texts from each of the two copies make 7 rows. The auxiliary list
    // ends with 3, those of the last packet alone.
    ASSERT_EQ(log.module.CdsRptErrores->RecordCount(), 7);
    EXPECT_EQ(ClientText(log.module, 1), "propio");
    EXPECT_EQ(ClientText(log.module, 2), "primero");
    // The packet's memo carries all 1500 characters; the client list's field holds 1024, so the
    // copy is shortened there.
    EXPECT_EQ(ClientText(log.module, 3), Repeat('y', 1024));
    EXPECT_EQ(ClientText(log.module, 4), "  tercero "); // copied, not cleaned
    EXPECT_EQ(ClientText(log.module, 7), "  tercero ");
    EXPECT_EQ(log.module.CdsRptErrorAux->RecordCount(), 3);
    EXPECT_FALSE(log.module.gBoIndErro);
}

TEST(ErrorLogTextFile, GrabarTituloWritesALineAndLeavesTheFlag)
{
    TDtmGnLibre module;
    // Nothing has been assigned or opened yet, so writing a title raises an input/output error
    // instead of being skipped.
    EXPECT_THROW(module.GrabarTitulo(QStringLiteral("sin abrir")), rtl::EInOutError);

    // If the variable is not set, the directory is empty and the file lands in the current one.
    const QString path = QDir(qEnvironmentVariable("ZNM_TEST_TMP")).filePath("errorlog_titulo.txt");
    module.gTxArcErro.AssignFile(path);
    module.gTxArcErro.Rewrite();
    module.GrabarTitulo(QStringLiteral("[Phys]Título"));
    module.GrabarTitulo(QString());
    // Closing first makes sure that all written text is on disk before it is read back.
    module.gTxArcErro.CloseFile();
    EXPECT_FALSE(module.gBoIndErro);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A title is written as it stands, prefix included, followed by a blank and a line feed. An
    // empty title still gives its " \n".
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("[Phys]Título \n \n"));
    file.remove();
}

TEST_P(LogRecording, FirstErrorInsertsTheNextOnesAppendLines)
{
    StartDirect();
    Log().GrabarLog(rtl::Variant(int32_t(7)), QStringLiteral("Not found"));
    EXPECT_TRUE(Log().gBoIndErro);
    EXPECT_EQ(Texts(), QStringList{"<b>7:</b>  Not found"});
    // Writing to the table removes the driver prefix but keeps the outer blanks, whereas the
    // client list trims them. The expected text therefore has "  segundo  " between the two line
    // breaks.
    Log().GrabarLogQ2(QStringLiteral("  [ODBC]segundo  "));
    Log().GrabarLog(rtl::Variant("E1"), QStringLiteral("tercero"));
    EXPECT_EQ(Texts(), QStringList{"<b>7:</b>  Not found\r\n  segundo  \r\n<b>E1:</b>  tercero"});

    // Another thread of the run has a row of its own.
    Log().gInRmtThrd = 6;
    Log().GrabarLogQ2(QStringLiteral("hilo 6"));
    EXPECT_EQ(Texts().size(), 2);
    EXPECT_EQ(Texts().last(), "hilo 6");
}

TEST_P(LogRecording, InsertedRowCarriesTheRunsIdentity)
{
    // The trailing blank and the lower case are deliberate: ACT_USUA must keep the user exactly as
    // set, while the search for an existing row must still find it.
    Log().gStCodUsua = QStringLiteral("padm ");
    StartDirect();
    Log().GrabarLogQ2(QStringLiteral("uno"));
    Log().GrabarLogQ2(QStringLiteral("dos")); // matches: user trimmed and upper-cased
    QSqlQuery q = Query("SELECT ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                        "RMT_THRD, TXT_ERRO FROM GN_DLOGE");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "padm ");
    EXPECT_EQ(q.value(1).toString(), "A");
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(q.value(3).toInt(), 77);
    EXPECT_EQ(q.value(4).toString().trimmed(), "padm");
    EXPECT_EQ(q.value(5).toString().trimmed(), "ZNMPRGSE");
    EXPECT_EQ(q.value(6).toInt(), 5);
    EXPECT_EQ(q.value(7).toString(), "uno\r\ndos");
    // A second row here would mean that "dos" had not matched the row of "uno" and had been
    // inserted on its own.
    EXPECT_FALSE(q.next());
}

// Every row of the identity gets the line, as after a batched run.
TEST_P(LogRecording, AppendReachesEveryRowOfTheRun)
{
    // Batched recording keeps a row for each error, so "a" and "b" become two rows with the same
    // identity. The later append is an UPDATE on that identity and therefore reaches both.
    StartBatched();
    Log().GrabarLogQ2(QStringLiteral("a"));
    Log().GrabarLogQ2(QStringLiteral("b"));
    // Until the cache is applied the table has no row of this run, and "c" would be inserted
    // instead of appended.
    Log().AplicarLogCache();
    StartDirect();
    Log().GrabarLogQ2(QStringLiteral("c"));
    EXPECT_EQ(Texts(), (QStringList{"a\r\nc", "b\r\nc"}));
}

TEST_P(LogRecording, OnlyCodedInsertsAreCutTo1024)
{
    const QString longText = Repeat('m', 1500);
    const QString coded = QStringLiteral("<b>1:</b>  ") + longText;
    StartDirect();
    Log().GrabarLog(rtl::Variant(int32_t(1)), longText);
    Log().GrabarLog(rtl::Variant(int32_t(1)), longText);
    // The insert is cut with its code to 1024 characters, but the append adds the whole coded
    // text: 1024, then 2 for the line break, then 11 + 1500.
    EXPECT_EQ(Texts(), QStringList{coded.left(1024) + "\r\n" + coded});

    Log().gInRmtThrd = 6;
    Log().GrabarLogQ2(longText);
    // Without a code the insert keeps all 1500 characters.
    EXPECT_EQ(Texts().last(), longText);

    Log().gInRmtThrd = 7;
    StartBatched();
    Log().GrabarLog(rtl::Variant(int32_t(1)), longText);
    Log().GrabarLogQ2(longText);
    Log().AplicarLogCache();
    const QStringList texts = Texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[2], coded.left(1024));
    EXPECT_EQ(texts[3], longText);
}

// The error is raised again with a prefix but as the same class, so callers that catch ESqlError
// still do. The database's own message stays inside the text, the flag remains set and no row is
// left.
TEST_P(LogRecording, DirectFailureIsPrefixedAndKeepsItsKind)
{
    RejectTextFalla();
    StartDirect();
    try {
        Log().GrabarLogQ2(QStringLiteral("FALLA"));
        FAIL() << "no error";
    } catch (const data::ESqlError &e) {
        EXPECT_TRUE(e.Message().startsWith("Error GrabarLog: ")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("fila rechazada")) << e.Message().toStdString();
    }
    EXPECT_TRUE(Log().gBoIndErro);
    EXPECT_TRUE(Texts().isEmpty());
}

// Without this the TEST_P cases above would have no engine to run on.
INSTANTIATE_TEST_SUITE_P(Engines, LogRecording, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
