// The error report with 10,000 entries: preparing its pages, and preparing
// and exporting them as a PDF, beside a plain baseline that draws the same
// pages straight onto a PDF writer with QPainter: the logo, the header and
// footer texts, the grey behind odd lines and the bold code of each entry,
// at the positions the engine computes for them.
//
// Each side runs in a process of its own (this program started again with
// --side=NAME), so that its peak resident memory (ru_maxrss, which covers
// a whole process) is its own. The parent asks the child for one iteration
// at a time over a pipe and takes the child's CPU time for it as the
// benchmark's manual time.
#include "platform/data/DataSet.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kEntries = 10000;
const rtl::TDateTime kMoment = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0);

QByteArray LogoPng()
{
    QImage logo(200, 125, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return png;
}

const QString kCompany = QStringLiteral("Compañía Andina de Servicios S.A.");
const QString kNit = QStringLiteral("900123456-7");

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

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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
        company.AppendRecord({rtl::Variant(kCompany), rtl::Variant(kNit),
                              rtl::Variant(QString::fromLatin1(LogoPng()))});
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
        rpt.SetReportDateTime(kMoment);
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

// --- the two sides, in the child ---------------------------------------------

// One side of a benchmark: set up once, then one iteration per call; pages
// and the PDF's size for the counters.
struct Side
{
    virtual ~Side() = default;
    virtual void Iterate() = 0;
    int pages = 0;
    qint64 pdfBytes = 0;
};

struct EnginePrepare : Side
{
    ErrorReport r;
    void Iterate() override
    {
        r.rpt.PrepareReport(true);
        pages = r.rpt.PreparedPageCount();
    }
};

struct EnginePdf : Side
{
    ErrorReport r;
    const QString path = OutputPath("engine");
    ~EnginePdf() override { QFile::remove(path); }
    void Iterate() override
    {
        r.rpt.PrepareReport(true);
        r.rpt.ExportPdf(path);
        pages = r.rpt.PreparedPageCount();
        pdfBytes = QFile(path).size();
    }
};

// The same pages drawn by hand: what a program that knows the report's
// layout would write, with the engine's fonts, positions and colours.
struct PlainPdf : Side
{
    QStringList entries;
    QByteArray png = LogoPng();
    const QString path = OutputPath("baseline");
    ~PlainPdf() override { QFile::remove(path); }
    PlainPdf()
    {
        for (int i = 1; i <= kEntries; i += 2) // the client list, then the server lines
            entries << EntryText(i);
        for (int i = 2; i <= kEntries; i += 2)
            entries << EntryText(i);
    }

    // The engine's fonts: Arial prints as Liberation Sans, without kerning.
    static QFont Font(double points, bool bold, bool italic = false)
    {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setItalic(italic);
        f.setKerning(false);
        return f;
    }

    void Iterate() override
    {
        constexpr double gapX = 2 * 25.4 / 96, gapY = 25.4 / 96;
        constexpr double dataTop = 10 + 25, footerTop = 279.4 - 10 - 4;
        constexpr int perPage = 46, perBand = kEntries / 2;
        constexpr double px = 1200 / 25.4; // device pixels a millimetre
        const QImage logo = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setTitle(QStringLiteral("Reporte de Errores"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter(&writer);
        const QFont entry = Font(10, false), code = Font(10, true), small = Font(8, true),
                    tiny = Font(6, true), foot = Font(8, false), footItalic = Font(8, false, true);
        auto ascent = [&](const QFont &f) { return QFontMetricsF(f, &writer).ascent(); };
        const double entryAscent = ascent(entry), smallAscent = ascent(small),
                     footAscent = ascent(foot);
        // The page facts are centred in their 4 mm boxes.
        const double tinyBaseline =
            (4 * px - QFontMetricsF(tiny, &writer).height()) / 2 + ascent(tiny);
        const QColor grey(233, 233, 233);
        // A text at x mm with its baseline at y device pixels.
        auto text = [&](const QFont &f, double x, double y, const QString &t) {
            painter.setFont(f);
            painter.drawText(QPointF(x * px, y), t);
        };
        const QString program = QStringLiteral("Talvex: ZNmPrgse");
        const double programWidth = QFontMetricsF(foot, &writer).horizontalAdvance(program);
        const QFontMetricsF codeMetrics(code, &writer);
        int page = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const int row = i % perPage;
            if (row == 0) {
                if (page++ > 0)
                    writer.newPage();
                painter.drawImage(QRectF(10 * px, 10 * px, 40 * px, 25 * px), logo);
                text(code, 50 + gapX, (13 + gapY) * px + entryAscent, kCompany);
                text(small, 120 + gapX, (18 + gapY) * px + smallAscent,
                     QStringLiteral("NIT: ") + kNit);
                text(small, 50 + gapX, (21.97 + gapY) * px + smallAscent,
                     QStringLiteral("Reporte de Errores : "));
                text(tiny, 180 + gapX, 18 * px + tinyBaseline,
                     QStringLiteral("Página: ") + QString::number(page));
                text(tiny, 180 + gapX, 22 * px + tinyBaseline, QStringLiteral("Fecha: 05/03/2024"));
                text(tiny, 180 + gapX, 26 * px + tinyBaseline, QStringLiteral("Hora: 14:07:09"));
                const double fy = (footerTop + gapY) * px + footAscent;
                painter.setFont(foot);
                painter.drawText(QPointF((50 - gapX) * px - programWidth, fy), program);
                text(foot, 70 + gapX, fy, QStringLiteral("Usuario: ADMIN"));
                text(foot, 120 + gapX, fy, QStringLiteral("Gestión Humana y Nómina"));
                text(footItalic, 170 + gapX, fy, QStringLiteral("Sistemas de Información"));
            }
            const double y = dataTop + 5 * row;
            if ((i % perBand) % 2 == 0) // lines 1, 3, 5 ... of each band
                painter.fillRect(QRectF(10 * px, y * px, 195.9 * px, 5 * px), grey);
            // "<b>N:</b>  text": the code in bold, the rest after it.
            const QString &e = entries[i];
            const qsizetype close = e.indexOf(QLatin1String("</b>"));
            const QString bold = e.mid(3, close - 3);
            const double baseline = (y + gapY) * px + entryAscent;
            text(code, 10 + gapX, baseline, bold);
            painter.setFont(entry);
            painter.drawText(
                QPointF((10 + gapX) * px + codeMetrics.horizontalAdvance(bold), baseline),
                e.mid(close + 4));
        }
        painter.end();
        pages = page;
        pdfBytes = QFile(path).size();
    }
};

std::unique_ptr<Side> MakeSide(const std::string &name)
{
    if (name == "prepare")
        return std::make_unique<EnginePrepare>();
    if (name == "engine")
        return std::make_unique<EnginePdf>();
    if (name == "plain")
        return std::make_unique<PlainPdf>();
    return nullptr;
}

// The child: 'i' on stdin runs one iteration and answers its CPU seconds;
// 'q' answers pages, PDF bytes and the peak resident megabytes, and ends.
int RunChild(int argc, char **argv, const std::string &name)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::Invariant());
    std::unique_ptr<Side> side = MakeSide(name);
    if (!side)
        return 2;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == 'i') {
            const double start = CpuSeconds();
            side->Iterate();
            std::printf("%.9f\n", CpuSeconds() - start);
        } else if (c == 'q') {
            std::printf("%d %lld %.3f\n", side->pages, static_cast<long long>(side->pdfBytes),
                        PeakRssMb());
            break;
        }
        std::fflush(stdout);
    }
    return 0;
}

// --- the parent -----------------------------------------------------------------

std::string g_self; // this program, to start again as a child

class Child
{
public:
    explicit Child(const std::string &side)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            const std::string flag = "--side=" + side;
            execl(g_self.c_str(), g_self.c_str(), flag.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]), close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
    }
    ~Child()
    {
        std::fclose(m_to);
        std::fclose(m_from);
        waitpid(m_pid, nullptr, 0);
    }
    double Iterate()
    {
        std::fputc('i', m_to);
        std::fflush(m_to);
        double seconds = -1;
        if (std::fscanf(m_from, "%lf", &seconds) != 1)
            std::abort();
        return seconds;
    }
    void Finish(benchmark::State &state)
    {
        std::fputc('q', m_to);
        std::fflush(m_to);
        int pages = 0;
        long long bytes = 0;
        double rss = 0;
        if (std::fscanf(m_from, "%d %lld %lf", &pages, &bytes, &rss) != 3)
            std::abort();
        state.counters["pages"] = pages;
        state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
        state.counters["peak_rss_MB"] = rss;
        if (bytes > 0)
            state.counters["pdf_MB"] = double(bytes) / 1e6;
    }

private:
    pid_t m_pid = -1;
    FILE *m_to = nullptr;
    FILE *m_from = nullptr;
};

void RunSide(benchmark::State &state, const char *side)
{
    Child child(side);
    child.Iterate(); // untimed: fonts, caches and the first page set up
    double fastest = 1e9;
    for (auto _ : state) {
        const double seconds = child.Iterate();
        fastest = std::min(fastest, seconds);
        state.SetIterationTime(seconds);
    }
    child.Finish(state);
    // The least disturbed iteration, for a machine shared with other work.
    state.counters["min_ms"] = fastest * 1e3;
}

void BM_ErrorReportPrepare(benchmark::State &state)
{
    RunSide(state, "prepare");
}

void BM_ErrorReportPdf(benchmark::State &state)
{
    RunSide(state, "engine");
}

void BM_ErrorReportPdf_Baseline(benchmark::State &state)
{
    RunSide(state, "plain");
}

BENCHMARK(BM_ErrorReportPrepare)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
// Alternated, so that a change in the machine's load falls on both sides.
BENCHMARK(BM_ErrorReportPdf_Baseline)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf_Baseline)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

// A child runs one side (--side=NAME); the parent runs the benchmarks and
// starts a child for each. Text layout needs a Gui application, and the
// offscreen platform needs no display; the regional settings are pinned so
// every run prints the same.
int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--side=", 7) == 0)
        return RunChild(argc, argv, argv[1] + 7);
    g_self = "/proc/self/exe";
    if (char *self = realpath("/proc/self/exe", nullptr)) {
        g_self = self;
        std::free(self);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
