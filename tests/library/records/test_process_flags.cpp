/*
 * Runs the library's flag log end to end: InicBanderas opens a text file and a query,
 * GenerarBandera adds a line to the file and a numbered row to GN_DLOGF, and CerrarBanderas lets
 * both go. The library keeps its state in public fields, so the tests set the company, program and
 * user codes before a call and read the fields back after it. Two connections are in play: the
 * caller's, and DBGnLibre, on which the number is taken and the row inserted. The failure tests
 * pin down the order of the steps by looking at the file, the rows and the counter after each
 * refusal.
 */
#include "tests/library/records/RecordsFixture.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using recordstest::CounterRow;
using recordstest::RecordsTest;

namespace {

// 15 March 2024 12:00, and the day after.
constexpr rtl::TDate kFecLog = 45366.5;
// A date is a count of days with the time of day as its fraction, so .5 is noon and a whole number
// is midnight. The two constants differ so that a row carrying the wrong one of them shows up.
constexpr rtl::TDate kFecProc = 45367.0;

// The suite's insert, blanks included.
const QString kInsertFlag =
    QStringLiteral("INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      "
                   "COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,                      "
                   "FEC_PROC, RMT_FLAG, TXT_FLAG )               "
                   "VALUES(:PSTACT_USUA, :PDTACT_HORA,                      "
                   ":PSTACT_ESTA, :PSMCOD_EMPR,                      "
                   ":PINRMT_LOGP,                                    "
                   ":PSTCOD_USUA, :PSTCOD_PROG,                      "
                   ":PDTFEC_PROC, :PINRMT_FLAG,                      "
                   ":PSTTXT_FLAG ) ");

// Windows paths of the test land in a folder of its own.
class ProcessFlagsTest : public RecordsTest
{
protected:
    // The old value of ZNM_WINDOWS_ROOT is read in the initialiser list, before the body
    // overwrites it. QTemporaryDir replaces the XXXXXX with random characters, so tests running
    // side by side do not share a folder.
    ProcessFlagsTest()
        : m_root(qEnvironmentVariable("ZNM_TEST_TMP", QDir::tempPath()) +
                 QStringLiteral("/records-XXXXXX")),
          m_previousRoot(qgetenv("ZNM_WINDOWS_ROOT"))
    {
        // From here on a path such as C:\Logs\banderas.txt is looked for under this folder as
        // c/Logs/banderas.txt. It has to be set before a test hands its first path to the library.
        qputenv("ZNM_WINDOWS_ROOT", m_root.path().toUtf8());
        // A connection separate from the library's own, so that the tests can tell which of the
        // two a query uses and can hold a transaction on one while the library works on the other.
        m_caller = std::make_unique<host::SDatabase>();
        m_caller->SetParams(Params());
    }
    ~ProcessFlagsTest() override
    {
        // qgetenv gives an empty array for a variable that is not set, and that case has to end
        // with the variable unset again, not defined and empty. A variable that was defined but
        // empty ends up unset too.
        if (m_previousRoot.isEmpty())
            qunsetenv("ZNM_WINDOWS_ROOT");
        else
            qputenv("ZNM_WINDOWS_ROOT", m_previousRoot);
    }

    // Takes the translated form of a path: the drive letter as a lower-case folder and forward
    // slashes, as in c/Logs/banderas.txt.
    QString Disk(const QString &relative) const { return m_root.path() + u'/' + relative; }
    QByteArray FileBytes(const QString &relative) const
    {
        // A file that does not open is recorded as a failure but does not stop the test, and
        // readAll then returns an empty array. The file is opened without text mode, so line ends
        // are compared byte for byte.
        QFile f(Disk(relative));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        return f.readAll();
    }
    // The fixture keeps ownership; the library only borrows this pointer for the length of the
    // test.
    host::SDatabase *Caller() { return m_caller.get(); }
    int FlagRows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")).toInt(); }

private:
    // Declared first and so destroyed last: the caller's connection is gone before the folder and
    // all that is in it are deleted.
    QTemporaryDir m_root;
    QByteArray m_previousRoot;
    std::unique_ptr<host::SDatabase> m_caller;
};

TEST_P(ProcessFlagsTest, InicBanderasPreparesTheRunAndOpensTheFile)
{
    Lib().gSmCodigoEmpresa = 3;
    Lib().gStCodProg = QStringLiteral("ZNMPRGSE");
    Lib().gStCodUsua = QStringLiteral("PADM");

    // The codes are already filled in, so the user OTRO given here must not replace PADM. The
    // folders of the path do not exist yet, and the call has to create each level, the one with a
    // blank in its name included.
    Lib().InicBanderas(QStringLiteral("C:\\Procesos\\Banderas\\Corrida 1\\banderas.txt"), Caller(),
                       QStringLiteral("OTRO"), kFecProc);

    EXPECT_TRUE(QDir(Disk(QStringLiteral("c/Procesos/Banderas/Corrida 1"))).exists());
    EXPECT_TRUE(Lib().gBoBanderasAbierto);
    // The file is there as soon as the flags are started, with nothing in it: no heading is
    // written.
    EXPECT_EQ(FileBytes(QStringLiteral("c/Procesos/Banderas/Corrida 1/banderas.txt")),
              QByteArray());
    EXPECT_EQ(Lib().gStCodProg, QStringLiteral("ZNMPRGSE"));
    EXPECT_EQ(Lib().gStCodUsua, QStringLiteral("PADM"));
    EXPECT_EQ(Lib().gDtFecProc, kFecProc);

    // The request for a number is prepared once, here: company, table and number column, in that
    // order. GenerarBandera needs nothing more to ask for the next number.
    ASSERT_EQ(Lib().gDataIB.ArrayLength(), 3);
    // The value alone would pass with a wider integer as well, so the type is checked apart: the
    // company travels as a 16-bit number.
    EXPECT_EQ(Lib().gDataIB[0].Type(), rtl::VarType::Int16);
    EXPECT_EQ(Lib().gDataIB[0].ToInt32(), 3);
    EXPECT_EQ(Lib().gDataIB[1].ToString(), QStringLiteral("GN_DLOGF"));
    EXPECT_EQ(Lib().gDataIB[2].ToString(), QStringLiteral("RMT_FLAG"));

    // The flag insert runs on the library's connection, the module's own
    // queries on the caller's.
    ASSERT_NE(Lib().gQrTemporalB, nullptr);
    EXPECT_EQ(Lib().gQrTemporalB->Connection(), Lib().DBGnLibre);
    EXPECT_EQ(Lib().QryGnProgr->Connection(), Caller());

    // Starting the flags takes no number and creates no counter row; that is left to the first
    // flag.
    EXPECT_EQ(FlagRows(), 0);
    EXPECT_TRUE(Counters().empty());
}

#if !defined(RECORDS_TEST_PG)
TEST_P(ProcessFlagsTest, MissingCodesComeFromTheExecutableAndTheCaller)
{
    const struct
    {
        const char *Exe, *Program;
    } cases[] = {
        {"C:\\Apps\\Nomina.EXE", "Nomina"},
        {"C:\\Apps\\NOMINA.EXE", "NOMINA"},
        {"C:\\Apps\\Nomina.exe.Exe", "Nomina"},
        {"/opt/suite/bin/znmhost", "znmhost"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Exe);
        ui::ScopedExeName exe(QString::fromUtf8(c.Exe));
        // Both codes have to be emptied on each pass, because InicBanderas keeps a code that is
        // already there: the second pass would still see Nomina from the first.
        Lib().gStCodProg.clear();
        Lib().gStCodUsua.clear();
        Lib().InicBanderas(QStringLiteral("C:\\Banderas\\b.txt"), Caller(), QStringLiteral("PADM"),
                           kFecProc);
        EXPECT_EQ(Lib().gStCodProg, QString::fromUtf8(c.Program));
        EXPECT_EQ(Lib().gStCodUsua, QStringLiteral("PADM"));
        Lib().CerrarBanderas(0, 0);
    }
}
#endif

TEST_P(ProcessFlagsTest, FlagsGoToFileAndTableWithConsecutiveNumbers)
{
    Exec(QStringLiteral("INSERT INTO GN_PROGR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_PROG, NOM_PROG, "
                        "MOD_PROG, TIP_PROG) VALUES ('TEST', '2024-03-15 08:00:00', 'A', "
                        "'ZNMPRGSE', 'PRUEBA', 'NM', 'P')"));
    // Company 3 stands at 41, so its two flags must get 42 and 43. The row of company 4 is there
    // to show that another company's counter for the same table is not touched.
    InsertCounter(3, QStringLiteral("GN_DLOGF"), 41);
    InsertCounter(4, QStringLiteral("GN_DLOGF"), 90);
    QDir().mkpath(Disk(QStringLiteral("c/Logs")));
    {
        // The name on disk is in lower case while the path given below says Banderas.txt, so the
        // library has to find the existing file without regard to case, and then append to it
        // instead of emptying it.
        QFile earlier(Disk(QStringLiteral("c/Logs/banderas.txt")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior\n");
    }
    QStringList inserts;
    // The connection also runs the counter's statements, so only the inserts into GN_DLOGF are
    // kept.
    Lib().DBGnLibre->SetStatementLog([&](const host::LoggedStatement &s) {
        if (s.Text.startsWith(QStringLiteral("INSERT INTO GN_DLOGF")))
            inserts << s.Text;
    });

    // InicLog goes first: company 3, process number 77, user PADM and the program code all come
    // from it and turn up in the rows. By the time InicBanderas gets OTRO, the user is already
    // known.
    Lib().InicLog(QStringLiteral("ZNMPRGSE"), 3, 77, Caller(), QStringLiteral("PADM"), kFecLog,
                  QString(), 5);
    Lib().InicBanderas(QStringLiteral("C:\\Logs\\Banderas.txt"), Caller(), QStringLiteral("OTRO"),
                       kFecProc);
    // One second of slack on each side, so that a stored time less precise than the clock still
    // falls within the range.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Lib().GenerarBandera(QStringLiteral("Inicio de cálculo"));
    Lib().GenerarBandera(QStringLiteral("Fin"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    Lib().CerrarBanderas(0, 0);

    EXPECT_FALSE(Lib().gBoBanderasAbierto);
    EXPECT_EQ(Lib().gQrTemporalB, nullptr);
    // The text is written as UTF-8, where á is the two bytes C3 A1, and each flag ends in a single
    // line feed. The earlier line is still at the top.
    EXPECT_EQ(FileBytes(QStringLiteral("c/Logs/banderas.txt")),
              QByteArray("anterior\nInicio de c\xc3\xa1lculo\nFin\n"));
    // One insert for each flag, compared to the last blank.
    EXPECT_EQ(inserts, QStringList({kInsertFlag, kInsertFlag}));

    QSqlQuery q = Select(
        QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                       "COD_PROG, FEC_PROC, RMT_FLAG, TXT_FLAG FROM GN_DLOGF ORDER BY RMT_FLAG"));
    // The row holds the date given to InicBanderas, 16 March at midnight, and not the noon of 15
    // March that InicLog received.
    const QDateTime fecProc(QDate(2024, 3, 16), QTime(0, 0));
    const struct
    {
        int Number;
        const char *Text;
    } expected[] = {{42, "Inicio de cálculo"}, {43, "Fin"}};
    for (const auto &row : expected) {
        SCOPED_TRACE(row.Number);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("PADM"));
        const QDateTime hora = q.value(1).toDateTime();
        EXPECT_TRUE(before <= hora && hora <= after) << hora.toString().toStdString();
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("A"));
        EXPECT_EQ(q.value(3).toInt(), 3);
        EXPECT_EQ(q.value(4).toInt(), 77);
        // Trimmed, so that blanks filling a code up to its column's width make no difference.
        EXPECT_EQ(q.value(5).toString().trimmed(), QStringLiteral("PADM"));
        EXPECT_EQ(q.value(6).toString().trimmed(), QStringLiteral("ZNMPRGSE"));
        EXPECT_EQ(q.value(7).toDateTime(), fecProc);
        EXPECT_EQ(q.value(8).toInt(), row.Number);
        EXPECT_EQ(q.value(9).toString(), QString::fromUtf8(row.Text));
    }
    EXPECT_FALSE(q.next());
    // Lets go of the finished statement before the counters are read.
    q = QSqlQuery();
    EXPECT_EQ(Counters(), std::vector<CounterRow>({{3, QStringLiteral("GN_DLOGF"), 43},
                                                   {4, QStringLiteral("GN_DLOGF"), 90}}));
}

// A file that cannot be opened, and one closed behind the library's back:
// the flag fails with the I/O error before it takes a number, and closing
// the flags still releases the query.
TEST_P(ProcessFlagsTest, FlagToAFileThatIsNotOpenRaisesAndTakesNoNumber)
{
    {
        // The folder c has to exist before the file in it can be opened. Once bloqueo is a plain
        // file, no banderas.txt can be created below it.
        QFile blocker(Disk(QStringLiteral("c/bloqueo")));
        QDir().mkpath(Disk(QStringLiteral("c")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder should be
    }
    int statements = 0;
    // The count must still be 0 in the second pass, after FlagRows and Counters have already run
    // in the first, so those helpers must not read through this connection.
    Lib().DBGnLibre->SetStatementLog([&](const host::LoggedStatement &) { ++statements; });
    Lib().gSmCodigoEmpresa = 3;
    Lib().gStCodProg = QStringLiteral("ZNMPRGSE");
    Lib().gStCodUsua = QStringLiteral("PADM");

    // Closes the library's own file variable and clears the field that says it is open, but leaves
    // the query alive, so CerrarBanderas still has something to release.
    const auto closeBehindTheBack = [&] {
        Lib().gTxArcBand.CloseFile();
        Lib().gBoBanderasAbierto = false;
    };
    const struct
    {
        const char *Name;
        QString Path;
        std::function<void()> Then;
    } cases[] = {
        {"Unopenable", QStringLiteral("C:\\bloqueo\\banderas.txt"), [] {}},
        {"ClosedAfterwards", QStringLiteral("C:\\Logs\\banderas.txt"), closeBehindTheBack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A file that cannot be opened does not make InicBanderas fail: it only leaves
        // gBoBanderasAbierto false, and the error comes with the first flag.
        Lib().InicBanderas(c.Path, Caller(), QStringLiteral("PADM"), kFecProc);
        c.Then();
        EXPECT_FALSE(Lib().gBoBanderasAbierto);
        EXPECT_THROW(Lib().GenerarBandera(QStringLiteral("perdida")), rtl::EInOutError);
        EXPECT_EQ(statements, 0);
        EXPECT_TRUE(Counters().empty());
        EXPECT_EQ(FlagRows(), 0);

        EXPECT_NO_THROW(Lib().CerrarBanderas(0, 0));
        EXPECT_EQ(Lib().gQrTemporalB, nullptr);
        EXPECT_FALSE(Lib().gBoBanderasAbierto);
    }
}

// Before InicBanderas and after CerrarBanderas there is no flags file: the
// runtime's error for a file that is not open, and nothing is written.
TEST_P(ProcessFlagsTest, FlagWithoutStartedFlagsIsTheFileNotOpenError)
{
    int statements = 0;
    Lib().DBGnLibre->SetStatementLog([&](const host::LoggedStatement &) { ++statements; });
    Lib().gStCodProg = QStringLiteral("ZNMPRGSE");
    Lib().gStCodUsua = QStringLiteral("PADM");
    // Used twice, before the flags are started and after they are closed, because both states must
    // give the same error. ADD_FAILURE records the failure and throws nothing, so it does not end
    // up in the catch below.
    const auto expectNotOpen = [&] {
        try {
            Lib().GenerarBandera(QStringLiteral("perdida"));
            ADD_FAILURE() << "no error";
        } catch (const rtl::EInOutError &e) {
            EXPECT_EQ(e.ErrorCode(), 103);
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error de E/S 103"))) << e.what();
        }
    };
    expectNotOpen();
    Lib().InicBanderas(QStringLiteral("C:\\Logs\\banderas.txt"), Caller(), QString(), kFecProc);
    Lib().CerrarBanderas(0, 0);
    expectNotOpen();
    EXPECT_EQ(statements, 0);
    // InicBanderas created the file, and it is still empty: the second lost flag did not open it
    // again.
    EXPECT_EQ(FileBytes(QStringLiteral("c/Logs/banderas.txt")), QByteArray());
}

// A code that its 8-character column cannot hold is refused before the
// line or the row is written, on both engines alike; trailing blanks do
// not count.
TEST_P(ProcessFlagsTest, CodesLongerThanTheirColumnsAreRefusedBeforeWriting)
{
    Lib().gSmCodigoEmpresa = 3;
    // Set by hand because this test does not call InicLog, from which the process number came in
    // the test above.
    Lib().gInRmtLogP = 77;
    Lib().InicBanderas(QStringLiteral("C:\\Logs\\banderas.txt"), Caller(), QString(), kFecProc);
    // A null Refusal marks a pair that must be accepted. The eight accented letters take sixteen
    // bytes in UTF-8 and still pass, so the limit counts characters, not bytes. The program code
    // with two trailing blanks is ten characters long and passes as eight.
    const struct
    {
        const char *Program, *User, *Refusal;
    } cases[] = {
        {"ZNMPRGSE1", "PADM",
         "GenerarBandera: el código de programa 'ZNMPRGSE1' tiene 9 "
         "caracteres y COD_PROG admite 8; no se escribió la bandera"},
        {"ZNMPRGSE", "USUARIO12",
         "GenerarBandera: el código de usuario 'USUARIO12' tiene 9 "
         "caracteres y COD_USUA admite 8; no se escribió la bandera"},
        {"ÑÁÉÍÓÚÜÇ", "PADM    ", nullptr},
        {"ZNMPRGSE  ", "PADM", nullptr},
    };
    int written = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Program);
        // The codes change while the flags stay open, so GenerarBandera has to check them on each
        // call and not just once at the start.
        Lib().gStCodProg = QString::fromUtf8(c.Program);
        Lib().gStCodUsua = QString::fromUtf8(c.User);
        if (c.Refusal) {
            try {
                Lib().GenerarBandera(QStringLiteral("rechazada"));
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception &e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.Refusal));
            }
        } else {
            Lib().GenerarBandera(QStringLiteral("aceptada"));
            ++written;
        }
        EXPECT_EQ(FlagRows(), written);
    }
    Lib().CerrarBanderas(0, 0);
    EXPECT_EQ(FileBytes(QStringLiteral("c/Logs/banderas.txt")), QByteArray("aceptada\naceptada\n"));
    // The two refused flags come first. Had they taken numbers, the highest would be 4 and not 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(RMT_FLAG) FROM GN_DLOGF")).toInt(), 2);
}

#if !defined(RECORDS_TEST_PG)
// SQLite has one writer per file: while the caller's own connection holds a
// write transaction on it, a flag or a number cannot be had, and it says so
// at once instead of waiting for the busy timeout.
TEST_P(ProcessFlagsTest, CallersWriteTransactionOnTheSameFileIsRefusedAtOnce)
{
    Lib().gSmCodigoEmpresa = 3;
    Lib().gStCodProg = QStringLiteral("ZNMPRGSE");
    Lib().gStCodUsua = QStringLiteral("PADM");
    Lib().InicBanderas(QStringLiteral("C:\\Logs\\banderas.txt"), Caller(), QString(), kFecProc);
    // Nothing is written inside this transaction: that it is open is already enough for the
    // refusal.
    Caller()->StartTransaction();
    // Only the start of the message is compared: the name of the refused operation, then the
    // reason. The same refusal must come from a flag and from a direct request for a number.
    const auto expectRefusal = [](const std::function<void()> &call, const char *operation) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromLatin1(operation) +
                                               QStringLiteral(": otra conexión de este proceso "
                                                              "(la del llamador) tiene abierta una "
                                                              "transacción de escritura")))
                << e.what();
        }
    };
    expectRefusal([&] { Lib().GenerarBandera(QStringLiteral("primera")); }, "GenerarBandera");
    expectRefusal([&] { Lib().GenerarRMT(Request(int16_t(3), QStringLiteral("GN_DLOGF"))); },
                  "GenerarRMT");
    // A refused call must not leave the library's own transaction open, or the flag after the
    // rollback would run inside it.
    EXPECT_FALSE(Lib().DBGnLibre->InTransaction());
    Caller()->Rollback();

    Lib().GenerarBandera(QStringLiteral("segunda"));
    Lib().CerrarBanderas(0, 0);
    // The line of the refused flag is absent, so the refusal comes before the file is written. It
    // took no number either: the flag after it gets 1.
    EXPECT_EQ(FileBytes(QStringLiteral("c/Logs/banderas.txt")), QByteArray("segunda\n"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RMT_FLAG FROM GN_DLOGF")).toInt(), 1);
}
#endif

TEST_P(ProcessFlagsTest, FailingInsertGivesItsNumberBack)
{
    InsertCounter(3, QStringLiteral("GN_DLOGF"), 41);
    Lib().gSmCodigoEmpresa = 3;
    Lib().gInRmtLogP = 77;
    Lib().gStCodProg = QStringLiteral("ZNMPRGSE");
    Lib().gStCodUsua = QStringLiteral("PADM");
    Lib().InicBanderas(QStringLiteral("C:\\Logs\\banderas.txt"), Caller(), QString(), kFecProc);
    // Throwing from the log callback makes the insert fail at the point where the counter has
    // already moved from 41 to 42. Number and row share one transaction, so undoing it has to
    // bring the counter back to 41.
    Lib().DBGnLibre->SetStatementLog([](const host::LoggedStatement &s) {
        if (s.Text.startsWith(QStringLiteral("INSERT INTO GN_DLOGF")))
            throw rtl::EDatabaseError(QStringLiteral("falla inyectada"));
    });
    EXPECT_THROW(Lib().GenerarBandera(QStringLiteral("rechazada")), rtl::EDatabaseError);
    EXPECT_FALSE(Lib().DBGnLibre->InTransaction());
    EXPECT_EQ(Counters(), std::vector<CounterRow>({{3, QStringLiteral("GN_DLOGF"), 41}}));

    // An empty function takes the callback away, so the next insert goes through.
    Lib().DBGnLibre->SetStatementLog({});
    Lib().GenerarBandera(QStringLiteral("aceptada"));
    Lib().CerrarBanderas(0, 0);
    // The line goes to the file before the insert runs, and a rollback does not reach the file, so
    // the text of the failed flag stays there without a row.
    EXPECT_EQ(FileBytes(QStringLiteral("c/Logs/banderas.txt")),
              QByteArray("rechazada\naceptada\n"));
    // The number given back is handed out again: 41 plus one, with no gap.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RMT_FLAG FROM GN_DLOGF")).toInt(), 42);
    EXPECT_EQ(FlagRows(), 1);
}

// Runs each test once for every engine that Engines returns, with the engine's name in the test's
// name. A build with RECORDS_TEST_PG defined leaves two of the tests out.
INSTANTIATE_TEST_SUITE_P(Engines, ProcessFlagsTest, testing::ValuesIn(recordstest::Engines()),
                         znmtest::EngineName);

} // namespace
