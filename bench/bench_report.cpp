// The error report with 10,000 entries: preparing its pages, and
// preparing and exporting them as a PDF, beside a plain baseline that
// draws the same texts straight onto a PDF writer, one line each. Pages
// per second and the peak resident memory (getrusage) are counters.
#include "platform/data/DataSet.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kEntries = 10000;

QString EntryText(int i)
{
    return QStringLiteral("<b>%1:</b>  Error al generar la tabla NM_PREPA de la compañía 1, "
                          "año 2024, secuencial %2: el servidor no respondió")
        .arg(i)
        .arg(i % 97);
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

QString OutputPath(const char *name)
{
    return QDir::temp().filePath(QStringLiteral("bench_report_%1_%2.pdf")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QLatin1String(name)));
}

// The error report over in-memory datasets, as the library binds it.
struct ErrorReport
{
    ErrorReport()
    {
        company.AddField(QStringLiteral("NOM_EMPR"), data::ftString, 60);
        company.AddField(QStringLiteral("NIT_EMPR"), data::ftString, 20);
        company.AddField(QStringLiteral("BMP_REPO"), data::ftBlob);
        company.CreateDataSet();
        QImage logo(200, 125, QImage::Format_RGB32);
        logo.fill(QColor(20, 60, 160));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        company.AppendRecord({rtl::Variant("Compañía Andina de Servicios S.A."),
                              rtl::Variant("900123456-7"), rtl::Variant(QString::fromLatin1(png))});
        clientErrors.AddField(QStringLiteral("TXT_ERRO"), data::ftMemo);
        clientErrors.CreateDataSet();
        serverLines.AddField(QStringLiteral("TXT_ERRO"), data::ftMemo);
        serverLines.CreateDataSet();
        for (int i = 1; i <= kEntries; ++i)
            (i % 2 ? clientErrors : serverLines).AppendRecord({rtl::Variant(EntryText(i))});
        const std::pair<report::TDataAlias *, data::TDataSet *> aliases[] = {
            {&companyAlias, &company}, {&clientAlias, &clientErrors}, {&serverAlias, &serverLines}};
        const char *names[] = {"QryGnEmpre", "CdsRptErrores", "QryGnDloge"};
        for (int i = 0; i < 3; ++i) {
            aliases[i].first->SetUserName(QString::fromLatin1(names[i]));
            aliases[i].first->SetDataSet(aliases[i].second);
            rpt.AddDataSet(aliases[i].first);
        }
        rpt.LoadFromFile(QStringLiteral(":/reports/RptErrores.xml"));
        rpt.SetOnGetValue([](const QString &name, rtl::Variant &value) {
            if (name == QLatin1String("gStTituloReporte"))
                value = QStringLiteral("Reporte de Errores : ");
            else if (name == QLatin1String("gStNomProg"))
                value = QStringLiteral("ZNmPrgse");
            else if (name == QLatin1String("gStCodUsua"))
                value = QStringLiteral("ADMIN");
        });
    }

    data::TDataSet company, clientErrors, serverLines;
    report::TDataAlias companyAlias, clientAlias, serverAlias;
    report::TReport rpt;
};

void SetCounters(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_ErrorReportPrepare(benchmark::State &state)
{
    ErrorReport r;
    for (auto _ : state) {
        r.rpt.PrepareReport(true);
        benchmark::DoNotOptimize(r.rpt.PreparedPageCount());
    }
    SetCounters(state, r.rpt.PreparedPageCount());
}

void BM_ErrorReportPdf(benchmark::State &state)
{
    ErrorReport r;
    const QString path = OutputPath("engine");
    for (auto _ : state) {
        r.rpt.PrepareReport(true);
        r.rpt.ExportPdf(path);
    }
    SetCounters(state, r.rpt.PreparedPageCount());
    state.counters["pdf_MB"] = QFile(path).size() / 1e6;
    QFile::remove(path);
}

// The same entries drawn as single lines of text, 46 to a letter page
// with a one-line heading, no layout engine at all.
void BM_ErrorReportPdf_Baseline(benchmark::State &state)
{
    QStringList entries;
    for (int i = 1; i <= kEntries; ++i)
        entries << EntryText(i).remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
    const QString path = OutputPath("baseline");
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(10);
        painter.setFont(font);
        const double mm = writer.resolution() / 25.4;
        pages = 1;
        for (int i = 0; i < entries.size(); ++i) {
            const int row = i % 46;
            if (i > 0 && row == 0) {
                writer.newPage();
                ++pages;
            }
            if (row == 0)
                painter.drawText(QPointF(0, 10 * mm), QStringLiteral("Página: %1").arg(pages));
            painter.drawText(QPointF(0, (25 + 5 * row + 4) * mm), entries[i]);
        }
    }
    SetCounters(state, pages);
    QFile::remove(path);
}

BENCHMARK(BM_ErrorReportPrepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf_Baseline)->Unit(benchmark::kMillisecond);

} // namespace

// Text layout needs a Gui application; the offscreen platform needs no
// display. The regional settings are pinned so every run prints the same.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::Invariant());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
