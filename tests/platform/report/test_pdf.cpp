// The error report rendered to real PDFs and read back with poppler's
// pdftotext, pdfinfo, pdffonts, pdfimages and pdftoppm.
#include "ReportFixture.h"
#include "platform/report/ReportError.h"
#include "tests/support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Positions in the order the texts occur; -1 for one that is missing.
std::vector<qsizetype> Positions(const QString &text, const QStringList &needles)
{
    std::vector<qsizetype> out;
    for (const QString &n : needles)
        out.push_back(text.indexOf(n));
    // Every search starts at the beginning of the text and stops at the first hit, so the result
    // shows where each text first occurs, in the order of the needles.
    return out;
}

// Pixels of ink (darker than mid grey, so the shading does not count) in
// a rectangle of a page image.
long Ink(const QImage &image, const QRect &r)
{
    // The rectangle must lie inside the image. QRect's right() and bottom() belong to the
    // rectangle, hence <= in both loops. The grey ground of the lines, 233, is well above the
    // limit of 128 and adds nothing.
    long ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

// Top of the first data line in millimetres from the page's top edge. Lines are 5 mm high, so row
// 0 covers 35 to 40 mm and row 2 covers 45 to 50 mm.
constexpr double kDataTop = 10 + 25;

} // namespace

TEST(ReportPdf, HeaderFooterAndEntriesReadBackInOrder)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("<b>15:</b>  La tabla NM_PREPA no respondió"));
    r.AddClient(QStringLiteral("Error del cliente número dos"));
    r.AddServer(QStringLiteral("Servidor: primera línea del registro"));
    r.AddServer(QStringLiteral("Servidor: segunda línea del registro"));
    const QString pdf = r.RenderPdf(QStringLiteral("orden.pdf"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const QString text = PdfText(pdf);
    // None of these texts is in the entries added above; they come from the header and footer.
    // They hold accents as UTF-8, so they are converted with fromUtf8 before the search.
    for (const char *expected :
         {"Compañía Andina de Servicios S.A.", "NIT: 900123456-7",
          "Reporte de Errores :", "Generación Secuencial de Presupuesto", "Página: 1",
          "Fecha: 05/03/2024", "Hora: 14:07:09", "Talvex: ZNmPrgse", "Usuario: ADMIN",
          "Gestión Humana y Nómina", "Sistemas de Información"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The tags are markup: they select the bold face and must not be printed as text.
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    // The code and its message are looked up separately, so the width of the gap between them in
    // the extracted text does not matter. The list also fixes that client entries come before
    // server entries.
    const auto pos =
        Positions(text, {"15:", "La tabla NM_PREPA no respondió", "Error del cliente número dos",
                         "Servidor: primera línea", "Servidor: segunda línea"});
    for (std::size_t i = 0; i < pos.size(); ++i) {
        // The comparison with the previous position is not enough by itself: a missing first text
        // gives -1, and any found text after it would still count as later.
        EXPECT_GE(pos[i], 0) << i;
        if (i > 0) {
            EXPECT_GT(pos[i], pos[i - 1]) << i;
        }
    }
}

TEST(ReportPdf, FontsAreEmbeddedLiberationSans)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("x"));
    const QString fonts = PdfFonts(r.RenderPdf(QStringLiteral("fuentes.pdf")));
    // name, type, encoding, then "emb" yes for every font listed.
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // The first two lines, the column titles and the rule under them, are already cut off. With no
    // font left the loop would check nothing and pass, so an empty list stops the test.
    ASSERT_FALSE(lines.isEmpty()) << fonts.toStdString();
    for (const QString &line : lines) {
        EXPECT_TRUE(line.contains(QStringLiteral("LiberationSans"))) << line.toStdString();
        // The three columns matched are emb, sub and uni. "yes no yes" and "yes yes yes" pass, so
        // subsetting is left open, while a font that is not embedded or has no Unicode map fails.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+\\S+\\s+yes"))))
            << line.toStdString();
    }
    // The only entry is a plain "x" without tags, so the bold and italic faces must come from the
    // template's own texts.
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Bold")));
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Italic")));
}

TEST(ReportPdf, AThousandEntriesSpanPagesWithHeaderAndFooterOnEach)
{
    ErrorReport r;
    // Numbers are padded to four digits, 7 becoming "0007", because the expression below accepts
    // exactly four.
    for (int i = 1; i <= 1000; ++i)
        r.AddServer(QStringLiteral("Registro %1 del proceso").arg(i, 4, 10, QLatin1Char('0')));
    const QString pdf = r.RenderPdf(QStringLiteral("mil.pdf"));
    // 230.4 mm between header and footer hold 46 lines of 5 mm: 22 pages.
    const int pages = PdfPageCount(pdf);
    // 21 full pages take 21 * 46 = 966 entries, which leaves 34 for the last page.
    ASSERT_EQ(pages, 22);
    // The expected number is carried over from page to page, so an entry lost, repeated or moved
    // at a page break shows up as a mismatch.
    int next = 1;
    for (int p = 1; p <= pages; ++p) {
        // Adds the page number to every failure reported inside the loop.
        SCOPED_TRACE(p);
        const QString text = PdfText(pdf, p, p);
        EXPECT_TRUE(text.contains(QStringLiteral("Página: %1").arg(p)));
        EXPECT_TRUE(text.contains(QStringLiteral("Compañía Andina de Servicios S.A.")));
        EXPECT_TRUE(text.contains(QStringLiteral("Talvex: ZNmPrgse")));
        EXPECT_TRUE(text.contains(QStringLiteral("Usuario: ADMIN")));
        static const QRegularExpression entry(QStringLiteral("Registro (\\d{4}) del proceso"));
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            // The counter goes up by one whatever was read. After a single missing entry all the
            // following ones fail too, so the first failure is the one to look at.
            EXPECT_EQ(it.next().captured(1).toInt(), next);
            ++next;
        }
    }
    // One past the last entry. The loop compares only what it finds, so entries missing at the
    // very end are noticed here.
    EXPECT_EQ(next, 1001);
}

TEST(ReportPdf, GreyBehindOddLinesOfEachBand)
{
    ErrorReport r;
    for (int i = 1; i <= 3; ++i)
        r.AddClient(QStringLiteral("cliente %1").arg(i));
    for (int i = 1; i <= 2; ++i)
        r.AddServer(QStringLiteral("servidor %1").arg(i));
    const int dpi = 100;
    const QImage page = PdfPageImage(r.RenderPdf(QStringLiteral("sombra.pdf")), 1, dpi);
    ASSERT_FALSE(page.isNull());
    // Sampled at the right end of each 5 mm line, clear of its text: three
    // client lines, then the server band starting its count again.
    const bool shaded[] = {true, false, true, true, false, false};
    // Row 3 is the first server line, with its middle at 35 + 15 + 2.5 = 52.5 mm. It is grey only
    // because the count restarts; counted on from the client lines it would be the fourth and
    // white. Row 5 lies below the last entry and shows that the shading stops with the data.
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const QColor c = page.pixelColor(Px(10 + 190, dpi), Px(kDataTop + 5 * row + 2.5, dpi));
        EXPECT_EQ(c, shaded[row] ? QColor(233, 233, 233) : QColor(Qt::white));
    }
}

TEST(ReportPdf, TheCodeBetweenBoldTagsPrintsBold)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("<b>15:</b>  Mensaje de prueba"));
    // Pushes the untagged copy to the third line. Directly below the tagged one it would stand on
    // white instead of grey, and the two would differ in more than weight.
    r.AddClient(QStringLiteral("separador"));
    r.AddClient(QStringLiteral("15:  Mensaje de prueba"));
    const int dpi = 300;
    const QImage page = PdfPageImage(r.RenderPdf(QStringLiteral("negrita.pdf")), 1, dpi);
    ASSERT_FALSE(page.isNull());
    // "15:" takes about 5 mm at 10 pt from the band's left edge; lines 1
    // and 3 have the same grey ground.
    auto code = [&](int row) {
        // The 0.3 mm left out above and below keeps the neighbouring lines out of the count: row 0
        // is measured from 35.3 to 39.7 mm, row 2 from 45.3 to 49.7 mm.
        return QRect(QPoint(Px(10.3, dpi), Px(kDataTop + 5 * row + 0.3, dpi)),
                     QPoint(Px(15.5, dpi), Px(kDataTop + 5 * row + 4.7, dpi)));
    };
    auto message = [&](int row) {
        // Begins 1 mm to the right of the code's rectangle, so a message that starts slightly
        // later after the wider bold digits is still counted whole and apart from the code.
        return QRect(QPoint(Px(16.5, dpi), Px(kDataTop + 5 * row + 0.3, dpi)),
                     QPoint(Px(75, dpi), Px(kDataTop + 5 * row + 4.7, dpi)));
    };
    const long boldInk = Ink(page, code(0));
    const long plainInk = Ink(page, code(2));
    // Bold has to give over 30 % more ink: with 1000 plain pixels, more than 1300. Multiplying
    // before dividing keeps the integer arithmetic from rounding 13 / 10 down to 1.
    EXPECT_GT(boldInk, plainInk * 13 / 10) << boldInk << " vs " << plainInk;
    // The message after the code, wherever it starts, prints alike.
    const long m0 = Ink(page, message(0));
    const long m2 = Ink(page, message(2));
    // Allows a difference under 2 %: with 5000 pixels, fewer than 100. Below 50 pixels the limit
    // becomes 0 and nothing passes, so a message that was not printed fails as well.
    EXPECT_LT(std::abs(m0 - m2), m2 / 50) << m0 << " vs " << m2;
}

TEST(ReportPdf, ALongEntryWrapsOntoMoreLines)
{
    ErrorReport r;
    QStringList words;
    for (int i = 1; i <= 40; ++i)
        words << QStringLiteral("palabra%1").arg(i);
    // All forty words form one entry, separated by single spaces, so any line break between them
    // comes from wrapping.
    r.AddClient(words.join(u' '));
    r.AddClient(QStringLiteral("entrada siguiente"));
    const QString text = PdfText(r.RenderPdf(QStringLiteral("ajuste.pdf")));
    // The trailing space keeps "palabra10" to "palabra19" from matching.
    const qsizetype first = text.indexOf(QStringLiteral("palabra1 "));
    const qsizetype last = text.indexOf(QStringLiteral("palabra40"));
    const qsizetype next = text.indexOf(QStringLiteral("entrada siguiente"));
    // Both positions are used below to cut out the entry's text, so the test stops here if either
    // is unusable.
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    // The next entry must come after the whole wrapped text, not beside or between its lines.
    EXPECT_GT(next, last);
    // The entry is printed on several lines: line breaks between its words.
    EXPECT_GE(text.mid(first, last - first).count(u'\n'), 3);
}

TEST(ReportPdf, ASplitBandPrintsEachOfItsLinesOnceAcrossThePages)
{
    ErrorReport r;
    // Forty single lines leave six of the 46 on the first page, too few for the thirty lines of
    // the entry that follows.
    for (int i = 1; i <= 40; ++i)
        r.AddClient(QStringLiteral("línea %1").arg(i));
    QStringList parts;
    for (int i = 1; i <= 30; ++i)
        parts << QStringLiteral("parte %1 de la entrada larga").arg(i, 2, 10, QLatin1Char('0'));
    // Joined with line feeds into a single entry, so the page break falls inside one band and not
    // between two.
    r.AddClient(parts.join(u'\n'));
    const QString pdf = r.RenderPdf(QStringLiteral("partida.pdf"));
    ASSERT_EQ(PdfPageCount(pdf), 2);
    const QString page1 = PdfText(pdf, 1, 1);
    const QString page2 = PdfText(pdf, 2, 2);
    static const QRegularExpression part(QStringLiteral("parte (\\d\\d) de la entrada larga"));
    std::vector<int> seen;
    // Both pages feed one list in page order. A line printed on both sides of the break would make
    // 31 numbers, a dropped one 29.
    for (const QString *page : {&page1, &page2})
        for (auto it = part.globalMatch(*page); it.hasNext();)
            seen.push_back(it.next().captured(1).toInt());
    // The loop below indexes up to 29, so a shorter list has to stop the test first.
    ASSERT_EQ(seen.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(seen[i], i + 1);
    // Together these show that the entry was really divided, and not moved whole to the second
    // page.
    EXPECT_TRUE(page1.contains(QStringLiteral("parte 01")));
    EXPECT_TRUE(page2.contains(QStringLiteral("parte 30")));
    EXPECT_TRUE(page2.contains(QStringLiteral("Página: 2")));
}

TEST(ReportPdf, ShowWritesThePdfInBatchModes)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("mostrado sin ventana"));
    EXPECT_THROW(r.report.ShowPreparedReport(), report::EReportError); // nothing prepared
    r.report.PrepareReport(true);
    const QDir dir(TempDir(QStringLiteral("batch")));

    r.report.SetPreviewMode(report::TPreviewMode::ExportPdf);
    // The report is prepared by now, so what is refused here is the export mode without a file to
    // write to.
    EXPECT_THROW(r.report.ShowPreparedReport(), report::EReportError); // no path
    const QString configured = dir.filePath(QStringLiteral("configurado.pdf"));
    // Removes what an earlier run may have left, so the text read below can only come from this
    // call.
    QFile::remove(configured);
    r.report.SetPreviewPdfPath(configured);
    r.report.ShowPreparedReport();
    EXPECT_TRUE(PdfText(configured).contains(QStringLiteral("mostrado sin ventana")));

    // An installed output handler wins over any mode, a window included;
    // scopes nest and the previous handler comes back.
    const QString outer = dir.filePath(QStringLiteral("manejador.pdf"));
    QFile::remove(outer);
    // Without a handler this mode would open a window and wait for it to be closed. The test
    // getting past the calls below shows that no window was opened.
    r.report.SetPreviewMode(report::TPreviewMode::Modal);
    {
        // The handler is in force for as long as this object lives, so the braces decide when it
        // ends. It uses the report passed to it, not one it captured.
        const report::ScopedReportOutputHandler toPdf(
            [&](report::TReport &shown) { shown.ExportPdf(outer); });
        // Declared outside the inner scope because it is read after the inner handler has gone.
        QList<report::TReport *> seen;
        {
            const report::ScopedReportOutputHandler inner(
                [&](report::TReport &shown) { seen.append(&shown); });
            r.report.ShowPreparedReport();
        }
        // One call gives exactly one notice, for this very report. The file still missing on the
        // next line shows that the inner handler replaces the outer one instead of running before
        // it.
        EXPECT_EQ(seen, QList<report::TReport *>{&r.report});
        EXPECT_FALSE(QFileInfo::exists(outer));
        // The same call as before, but with the inner scope closed it reaches the outer handler
        // and writes the file.
        r.report.ShowPreparedReport();
    }
    EXPECT_TRUE(PdfText(outer).contains(QStringLiteral("mostrado sin ventana")));
    // Once the scope ends, the mode decides again.
    const QString after = dir.filePath(QStringLiteral("sin_manejador.pdf"));
    QFile::remove(after);
    // Has to be changed back from Modal: with no handler left, that mode would now wait for a
    // window to be closed.
    r.report.SetPreviewMode(report::TPreviewMode::ExportPdf);
    r.report.SetPreviewPdfPath(after);
    r.report.ShowPreparedReport();
    EXPECT_TRUE(QFileInfo::exists(after));
}

TEST(ReportPdf, ExportFollowsTheFilterAndFailsClearly)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    const QDir dir(TempDir(QStringLiteral("filtro")));
    // pdfimages prints two heading lines and then one row per image, so lines[2] is the first
    // image. After the runs of blanks are collapsed, field 8, counted from zero, is the encoding.
    // A PDF without images gives an empty string.
    auto imageEncoding = [](const QString &pdf) {
        const QStringList lines =
            QString::fromUtf8(
                znmtest::ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                .split(u'\n', Qt::SkipEmptyParts);
        return lines.size() >= 3 ? lines[2].simplified().split(u' ').value(8) : QString();
    };
    {
        // The filter makes itself known to the reports by existing and is forgotten when the block
        // ends, which the null PdfExport() after it confirms.
        report::TPdfExport filter;
        filter.setObjectName(QStringLiteral("frxPDFExport1"));
        filter.FileName = dir.filePath(QStringLiteral("calidad95.pdf"));
        EXPECT_EQ(r.report.PdfExport(), &filter); // the latest filter serves every report
        r.report.Export(filter);
        // With the quality left as it is, the image is stored as JPEG. At 100 it is stored as
        // plain raster data, which pdfimages lists as "image".
        EXPECT_EQ(imageEncoding(filter.FileName), QStringLiteral("jpeg"));
        filter.Quality = 100;
        filter.FileName = dir.filePath(QStringLiteral("calidad100.pdf"));
        r.report.Export(filter);
        EXPECT_EQ(imageEncoding(filter.FileName), QStringLiteral("image"));
    }
    EXPECT_EQ(r.report.PdfExport(), nullptr);
    // A try block is used instead of EXPECT_THROW because the message is examined too: it must
    // name the file that could not be written.
    try {
        r.report.ExportPdf(QStringLiteral("/nonexistent/folder/x.pdf"));
        ADD_FAILURE() << "exported";
    } catch (const report::EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("/nonexistent/folder/x.pdf")));
    }
}

TEST(ReportPdf, TheReportsTitleIsTheDocumentsTitle)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    const QDir dir(TempDir(QStringLiteral("titulo")));
    const QString errors = dir.filePath(QStringLiteral("errores.pdf"));
    r.report.ExportPdf(errors);
    EXPECT_EQ(PdfInfo(errors, QStringLiteral("Title")), QStringLiteral("Reporte de Errores"));
    {
        // Only has to be alive during the export: ExportPdf is given just a path and still takes
        // the title from this filter.
        report::TPdfExport filter; // a filter's own title wins
        filter.Title = QStringLiteral("Nómina: errores");
        const QString own = dir.filePath(QStringLiteral("filtro.pdf"));
        r.report.ExportPdf(own);
        EXPECT_EQ(PdfInfo(own, QStringLiteral("Title")), QStringLiteral("Nómina: errores"));
    }
    // A template without a title is called by its name.
    r.report.LoadFromXml(
        QByteArrayLiteral(R"(<report name="SinTitulo"><page paper="A5"/></report>)"),
        QStringLiteral("sin_titulo.xml"));
    // The loaded template replaces the earlier one, so its pages are prepared before the next
    // export.
    r.report.PrepareReport(true);
    const QString untitled = dir.filePath(QStringLiteral("sin_titulo.pdf"));
    r.report.ExportPdf(untitled);
    // The name is the one in the XML, not the "sin_titulo.xml" passed when loading.
    EXPECT_EQ(PdfInfo(untitled, QStringLiteral("Title")), QStringLiteral("SinTitulo"));
}

TEST(ReportPdf, PrintsOnAPrinterItIsGiven)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("impreso"));
    r.report.PrepareReport(true);
    QPrinter printer(QPrinter::HighResolution);
    // Makes QPrinter write a file, so the test needs no print device. Format and file name must be
    // set before Print starts painting.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = QDir(TempDir(QStringLiteral("impresora"))).filePath("impreso.pdf");
    printer.setOutputFileName(path);
    r.report.Print(printer);
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("impreso")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 1")));
}
