// The error report of the library data module on a real database with the
// demonstration data, through the application server stand-in, written as a
// PDF and read back with pdftotext.

#include "tests/support/RunProgram.h"
#include "tests/support/TestDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

// The value counts days from 30 December 1899, so 45366 falls ten days after the report date set
// in the fixture; the date expected in the frame can therefore not come from the process date.
constexpr rtl::TDate kFecProc = 45366.0; // 15 March 2024
// GenerarRptError is always asked for this session; the fixture also writes a line under kSession
// + 1, 4712, which must stay out of the report.
constexpr int32_t kSession = 4711;

// What the header and footer print for company 1 of the demonstration data,
// user PADM and program ZNMPRGSE on 5 March 2024 at 14:07:09, beside the
// title and the definition.
const QStringList kFrame{
    QStringLiteral("COMPAÑÍA ANDINA DE SERVICIOS S.A."),
    QStringLiteral("NIT: 900123456-7"),
    QStringLiteral("Página: 1"),
    QStringLiteral("Fecha: 05/03/2024"),
    QStringLiteral("Hora: 14:07:09"),
    QStringLiteral("Talvex: ZNMPRGSE"),
    QStringLiteral("Usuario: PADM"),
    QStringLiteral("Gestión Humana y Nómina"),
    QStringLiteral("Sistemas de Información"),
};

// The report's lines as pdftotext reads them, without blank lines.
QStringList PdfLines(const QString &pdf)
{
    // The split is on line feeds and on the form feed that pdftotext puts between pages, so the
    // first line of a page is not glued to the one before. Trimming means that expected texts
    // carry no outer blanks: "Reporte de Errores : " is found as "Reporte de Errores :".
    const QString text = znmtest::PdfText(pdf);
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\n\f]"))))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Each test runs once per database engine. The constructor builds the whole chain, from database
// through server and company dataset to module, and leaves the report ready to write a PDF; a test
// then starts a run, logs lines and calls Show() or GenerarRptError.
class ErrorReport : public testing::TestWithParam<data::Engine>
{
protected:
    ErrorReport() : m_db(GetParam(), znmtest::Content::Demo)
    {
        m_database.SetParams(m_db.Params());
        m_server.SetServerName(server::kNmPrgseProgId);
        m_server.SetConnectionParams(m_db.Params());

        // The base form's company dataset, on company 1.
        m_company.SetRemoteServer(&m_server);
        m_company.SetProviderName(QStringLiteral("DtsPQBE"));
        m_company.SetCommandText(
            QStringLiteral("select * from gn_empre where cod_empr = :codempr"));
        // The parameter for :codempr is created here with its type, ahead of the lookup by name
        // that gives it the value 1.
        m_company.Params().CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput);
        m_company.ParamByName(QStringLiteral("CODEMPR"))->SetAsSmallInt(1);
        m_company.Open();

        // The module is made in the body, when every other member already exists, and is held by
        // pointer so that the destructor can choose when it goes.
        m_module = std::make_unique<TDtmGnLibre>();
        report::TReport *rpt = Log().RptErrores;
        // A fixed clock makes the printed "Fecha: 05/03/2024" and "Hora: 14:07:09" of kFrame
        // repeatable.
        rpt->SetReportDateTime(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
        // In this mode showing the report leaves a file at the preview path, which is what Show()
        // reads back.
        rpt->SetPreviewMode(report::TPreviewMode::ExportPdf);
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        const QString dir = QDir(qEnvironmentVariable("ZNM_TEST_TMP", QDir::tempPath()))
                                .filePath(QStringLiteral("error_report"));
        QDir().mkpath(dir);
        // The name of a parameterised test has a slash before the engine part. It becomes an
        // underscore, since it would otherwise be taken for a subdirectory, and every engine still
        // gets its own file.
        m_pdf = QDir(dir).filePath(
            QString::fromStdString(std::string(test->name()) + ".pdf").replace(u'/', u'_'));
        // A PDF left by an earlier run must go here too, because the provider failure test checks
        // that no file exists without ever calling Show().
        QFile::remove(m_pdf);
        rpt->SetPreviewPdfPath(m_pdf);

        // Lines of another company and of another session, which the
        // report of the run must not show.
        StartRun(2, kSession, QStringLiteral("ZNMPRGSE"));
        Log().GrabarLog(9, QStringLiteral("línea de otra empresa"));
        // After this the log stands on session 4712, so a test has to call StartRun before it
        // writes lines of its own.
        StartRun(1, kSession + 1, QStringLiteral("ZNMPRGSE"));
        Log().GrabarLog(9, QStringLiteral("línea de otra sesión"));
    }
    ~ErrorReport() override
    {
        // Members are destroyed only after this body, so without the reset the module would still
        // be alive when the connection closes, with QryGnDloge possibly still attached to
        // m_server.
        m_module.reset();
        m_server.Close();
    }

    TDtmGnLibre &Log() { return *m_module; }

    // A direct start of the log: user PADM, thread 5.
    void StartRun(int16_t company, int32_t session, const QString &program)
    {
        // The thread given here holds until a test changes gInRmtThrd directly; the process date
        // and the user are the same for all runs, so runs differ only in company, session and
        // program.
        Log().InicLog(program, company, session, &m_database, QStringLiteral("PADM"), kFecProc,
                      QString(), 5);
    }

    // Shows the report of the run and reads the PDF back.
    QStringList Show()
    {
        // Removing the file first makes the existence check prove that this very call wrote it,
        // which matters where one test shows the report several times.
        QFile::remove(m_pdf);
        Log().GenerarRptError(kSession, &m_company, false);
        // This is an EXPECT because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QFile::exists(m_pdf));
        return PdfLines(m_pdf);
    }

    // Declared first and so destroyed last, after the connections that were given its parameters.
    znmtest::TestDatabase m_db;
    // Keeps the format settings of the machine out of the test for as long as the fixture lives.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::Invariant()};
    host::SDatabase m_database;
    host::SDCOMConnection m_server;
    host::SClientDataSet m_company;
    std::unique_ptr<TDtmGnLibre> m_module;
    QString m_pdf;
};

// The client entries are logged last but expected first. The set comparison finds missing or
// foreign lines, the size finds duplicates (9 frame lines, 6 entries and 2 for title and
// definition make 17), and the loop checks the order of the entries alone, as the place of frame
// lines in the extracted text is not fixed here.
TEST_P(ErrorReport, ClientEntriesThenTheRunsServerLinesUnderTheCompanyHeader)
{
    // The run: a line of another program first (every program is shown),
    // then two errors of thread 5 (one row, the second appended to it) and
    // one of thread 6 (a row of its own).
    StartRun(1, kSession, QStringLiteral("ZNMLIQUI"));
    Log().GrabarLog(7, QStringLiteral("servidor: liquidación"));
    StartRun(1, kSession, QStringLiteral("ZNMPRGSE"));
    Log().GrabarLog(15, QStringLiteral("servidor: primera"));
    Log().GrabarLogQ2(QStringLiteral("servidor: segunda"));
    Log().gInRmtThrd = 6;
    Log().GrabarLog(16, QStringLiteral("servidor: tercera"));
    Log().GrabarLogCli(15, QStringLiteral("cliente: primera"));
    Log().GrabarLogQ2Cli(QStringLiteral("cliente: segunda"));
    Log().gStTituloRpt = QStringLiteral("Reporte de Errores : ");
    Log().gStRptDefinicion = QStringLiteral("Generación Secuencial de Presupuesto");

    const QStringList lines = Show();
    SCOPED_TRACE(lines.join(u'\n').toStdString());
    // pdftotext joins the two blanks after a code into one; the tags do not
    // print (the code is bold).
    const QStringList entries{
        QStringLiteral("15: cliente: primera"),     QStringLiteral("cliente: segunda"),
        QStringLiteral("7: servidor: liquidación"), QStringLiteral("15: servidor: primera"),
        QStringLiteral("servidor: segunda"),        QStringLiteral("16: servidor: tercera")};
    const QStringList expected =
        kFrame + entries +
        QStringList{QStringLiteral("Reporte de Errores :"),
                    QStringLiteral("Generación Secuencial de Presupuesto")};
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
              QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(lines.size(), expected.size());
    // Starting at -1 lets the first entry stand at index 0, while an entry that is not found also
    // yields -1 and fails the strict comparison.
    qsizetype previous = -1;
    for (const QString &entry : entries) {
        const qsizetype at = lines.indexOf(entry);
        EXPECT_GT(at, previous) << entry.toStdString();
        previous = at;
    }

    // The logo from the company's row.
    const QStringList images =
        QString::fromUtf8(
            znmtest::ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_pdf}))
            .split(u'\n', Qt::SkipEmptyParts);
    // The listing has one row per image below its headings, so a report without the logo would
    // give 2.
    EXPECT_EQ(images.size(), 3) << "two heading lines and the logo";

    // The lines came through the company dataset's server, and every
    // dataset stays open for the caller.
    EXPECT_EQ(Log().QryGnDloge->RemoteServer(), &m_server);
    EXPECT_TRUE(Log().QryGnDloge->Active());
    EXPECT_TRUE(Log().CdsRptErrores->Active());
    EXPECT_TRUE(m_company.Active());
    // The program parameter stays null although the current program is ZNMPRGSE; this goes with
    // the ZNMLIQUI line being printed as well.
    EXPECT_TRUE(Log().QryGnDloge->ParamByName(QStringLiteral("PST_COD_PROG"))->IsNull());
}

// A run without errors prints header and footer only; the title line
// shows the title as set, but "Reporte Errores" for exactly one blank.
TEST_P(ErrorReport, EmptyRunPrintsTheFrameWithTheTitle)
{
    // Nothing is logged in this run, but the lines of the other company and session are in the
    // database, so the test also shows that they do not leak into an empty report.
    StartRun(1, kSession, QStringLiteral("ZNMPRGSE"));
    const struct
    {
        // Titles are tried as stored, blanks included. Two blanks count as no title line because
        // PdfLines drops lines that are blank after trimming, not because the title is replaced.
        const char *title;
        const char *printed; // nullptr: no title line
    } rows[] = {
        {" ", "Reporte Errores"},
        {"", nullptr},
        {"  ", nullptr},
        {"Reporte de Errores : ", "Reporte de Errores :"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("title '") + row.title + "'");
        Log().gStTituloRpt = QString::fromUtf8(row.title);
        // Starts again from the frame on each pass, so that the title of one row cannot satisfy
        // the next.
        QStringList expected = kFrame;
        if (row.printed)
            expected << QString::fromUtf8(row.printed);
        const QStringList lines = Show();
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
                  QSet<QString>(expected.begin(), expected.end()))
            << lines.join(u'\n').toStdString();
    }
}

TEST_P(ErrorReport, EachShowPreparesAnewAndReadsTheServerLinesAgain)
{
    // One run is shown twice with a server line added in between. The second report must contain
    // the new line, which proves that the lines are fetched again and not kept from the first
    // show.
    StartRun(1, kSession, QStringLiteral("ZNMPRGSE"));
    Log().GrabarLogQ2Cli(QStringLiteral("cliente: única"));
    Log().GrabarLogQ2(QStringLiteral("servidor: antes"));
    QStringList lines = Show();
    EXPECT_GE(lines.indexOf(QStringLiteral("servidor: antes")), 0);
    EXPECT_EQ(lines.indexOf(QStringLiteral("servidor: después")), -1);

    Log().GrabarLogQ2(QStringLiteral("servidor: después"));
    lines = Show();
    SCOPED_TRACE(lines.join(u'\n').toStdString());
    EXPECT_GT(lines.indexOf(QStringLiteral("servidor: después")),
              lines.indexOf(QStringLiteral("servidor: antes")));
    // The client entry lives in the module across both shows and must neither be lost nor doubled.
    EXPECT_EQ(lines.count(QStringLiteral("cliente: única")), 1);
    // A second preparation that added to the first would leave two pages here.
    EXPECT_EQ(Log().RptErrores->PreparedPageCount(), 1);
    EXPECT_EQ(lines.indexOf(QStringLiteral("Página: 2")), -1);
}

TEST_P(ErrorReport, ProviderFailureReachesTheCallerAndNothingIsShown)
{
    // The run and its client entry are made before the fault is set, so there is something to
    // print and the only failure is that of the provider.
    StartRun(1, kSession, QStringLiteral("ZNMPRGSE"));
    Log().GrabarLogQ2Cli(QStringLiteral("cliente: única"));
    auto plan = std::make_shared<znmtest::FaultPlan>();
    plan->Refuse(QStringLiteral("DtsPGnDloge"), znmtest::FaultPlan::EveryCall,
                 QStringLiteral("Proveedor fuera de servicio"));
    // The refusal applies to this server for the life of the scope object, which therefore has to
    // enclose the call under test.
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
    try {
        Log().GenerarRptError(kSession, &m_company, false);
        FAIL() << "no error";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Proveedor fuera de servicio"));
    }
    // With every call set to fail, a count of 1 shows that the read is not tried again.
    EXPECT_EQ(plan->Calls(QStringLiteral("DtsPGnDloge")), 1);
    // The constructor removed any old file and Show() was not used, so a file here could only come
    // from the failed report.
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(Log().RptErrores->PreparedPageCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorReport, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

// Calls the value handler directly, without database or report. The rows pin which names it
// answers: gStNomProg gives gStCodProg and gStTituloReporte gives gStTituloRpt, while the field
// name gStTituloRpt itself and the lower-case gstcodusua are not known to it.
TEST(ErrorReportValues, VariablesByExactName)
{
    TDtmGnLibre module;
    module.gStCodUsua = QStringLiteral("PADM");
    module.gStCodProg = QStringLiteral("ZNMPRGSE");
    module.gStRptDefinicion = QStringLiteral("Definición");
    // A number no row would produce as a result, so a value that still holds it was left alone by
    // the handler.
    const rtl::Variant untouched(int32_t(42));
    const struct
    {
        const char *name;
        const char *title;
        rtl::Variant value;
    } rows[] = {
        {"gStCodUsua", "", rtl::Variant(QStringLiteral("PADM"))},
        {"gStNomProg", "", rtl::Variant(QStringLiteral("ZNMPRGSE"))},
        {"gStRptDefinicion", "", rtl::Variant(QStringLiteral("Definición"))},
        {"gStTituloReporte", "Título", rtl::Variant(QStringLiteral("Título"))},
        {"gStTituloReporte", " ", rtl::Variant(QStringLiteral("Reporte Errores"))},
        {"gStTituloReporte", " x", rtl::Variant(QStringLiteral(" x"))},
        {"gStTituloReporte", "", rtl::Variant(QString())},
        {"gStDateFormat", "", untouched},
        {"gSmCodEmpr", "", untouched},
        {"gstcodusua", "", untouched},
        {"gStTituloRpt", "", untouched},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " title '" + row.title + "'");
        module.gStTituloRpt = QString::fromUtf8(row.title);
        // Set anew for each row, as the handler writes into the variant it is handed.
        rtl::Variant value = untouched;
        module.RptErroresGetValue(QString::fromUtf8(row.name), value);
        EXPECT_EQ(value.ToString(), row.value.ToString());
        // The type is compared too, since equal text alone would not tell the integer 42 from a
        // string "42".
        EXPECT_EQ(value.Type(), row.value.Type());
    }
}

// Checks what the constructor alone sets up, before any log is started or dataset opened.
TEST(ErrorReportValues, ComponentsBelongToTheModule)
{
    TDtmGnLibre module;
    struct
    {
        report::TDataAlias *alias;
        const char *name;
        const char *userName;
    } aliases[] = {{module.frxDtsErrorres, "frxDtsErrorres", "CdsRptErrores"},
                   {module.frxDtsGnDloge, "frxDtsGnDloge", "QryGnDloge"},
                   {module.frxDtsGnEmpre, "frxDtsGnEmpre", "QryGnEmpre"}};
    for (const auto &a : aliases) {
        SCOPED_TRACE(a.name);
        // Fatal, because the pointer is dereferenced in the next lines.
        ASSERT_NE(a.alias, nullptr);
        EXPECT_EQ(a.alias->objectName(), QLatin1String(a.name));
        EXPECT_EQ(a.alias->UserName(), QLatin1String(a.userName));
        // With the module as QObject parent, the aliases are deleted together with it.
        EXPECT_EQ(a.alias->parent(), &module);
    }
    EXPECT_EQ(module.frxDtsGnDloge->DataSet(), module.QryGnDloge);
    ASSERT_NE(module.RptErrores, nullptr);
    EXPECT_EQ(module.RptErrores->objectName(), QLatin1String("RptErrores"));
    EXPECT_EQ(module.RptErrores->Template().name, QLatin1String("RptErrores"));
    EXPECT_EQ(module.QryGnDloge->ProviderName(), QLatin1String("DtsPGnDloge"));
    const struct
    {
        const char *name;
        data::TFieldType type;
    } params[] = {{"PSM_COD_EMPR", data::ftSmallint},
                  {"PIN_RMT_LOGP", data::ftInteger},
                  {"PST_COD_PROG", data::ftString}};
    // The parameters must exist with their types before a run supplies values for them.
    for (const auto &p : params)
        EXPECT_EQ(module.QryGnDloge->ParamByName(QLatin1String(p.name))->DataType(), p.type)
            << p.name;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A platform chosen in the environment wins; otherwise the tests run without a display. This
    // has to happen before the application object is built, because Qt reads the variable then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text layout needs the font database of a GUI application.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
