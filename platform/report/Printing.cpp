/*
 * Replays prepared pages onto a printer through a single painter. The default-printer route only
 * picks the device and hands it to the general one, so both share the same page loop and raise
 * EReportError on failure.
 */
#include "platform/report/Printing.h"

#include "platform/report/ReportError.h"
#include "platform/report/Units.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

void PrintPages(const TPreparedPages &pages, QPrinter &printer)
{
    if (pages.empty())
        throw EReportError(QStringLiteral("No hay páginas preparadas para imprimir"));
    printer.setFullPage(true);
    // The first page's layout has to be set before begin(), which starts that page. Later layouts
    // go in just before newPage(), because a change made while painting applies from the next
    // page.
    printer.setPageLayout(pages.front().PageLayout());
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("No se pudo imprimir en %1").arg(printer.printerName()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(pages[i].PageLayout());
            printer.newPage();
        }
        painter.save();
        // Scales device dots to millimetres: at 600 dpi, 600 / 25.4 gives about 23.6 dots each.
        // The save and restore around it stop the scale from compounding page after page.
        painter.scale(printer.logicalDpiX() / kMmPerInch, printer.logicalDpiY() / kMmPerInch);
        PaintPage(painter, pages[i]);
        painter.restore();
    }
    painter.end();
}

void PrintOnDefaultPrinter(const TPreparedPages &pages)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw EReportError(QStringLiteral("No hay una impresora predeterminada"));
    QPrinter printer(info, QPrinter::HighResolution);
    PrintPages(pages, printer);
}

} // namespace report
