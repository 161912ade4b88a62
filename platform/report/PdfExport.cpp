/*
 * Keeps a list of the living export filters and writes prepared pages into one PDF. A TPdfExport
 * enters the list when constructed and leaves it when destroyed, so Latest() never returns a dead
 * one. WritePdf does not look there: the caller passes the filter, or null for the defaults. It
 * sets up the writer first, then paints page after page with PaintPage and reports each one to the
 * progress callback.
 */
#include "platform/report/PdfExport.h"

#include "platform/report/ReportError.h"
#include "platform/report/Units.h"

#include <QCoreApplication>
#include <QList>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

// Filters alive, oldest first.
QList<TPdfExport *> &Filters()
{
    static QList<TPdfExport *> filters;
    return filters;
}

constexpr TPdfPermissions kAllPermissions = ePrint | eModify | eCopy | eAnnot;

} // namespace

TPdfExport::TPdfExport(QObject *owner) : QObject(owner)
{
    Filters().append(this);
}

TPdfExport::~TPdfExport()
{
    Filters().removeOne(this);
}

TPdfExport *TPdfExport::Latest()
{
    return Filters().isEmpty() ? nullptr : Filters().constLast();
}

void WritePdf(const TPreparedPages &pages, const QString &path, const TPdfExport *filter,
              const TProgressEvent &progress)
{
    if (pages.empty())
        throw EReportError(QStringLiteral("No hay páginas preparadas para exportar"));
    const int quality = filter ? filter->Quality : 95;
    if (filter && filter->ProtectionFlags != kAllPermissions)
        qWarning("report: PDF permissions cannot be restricted; %s is written unencrypted",
                 qPrintable(path));

    QPdfWriter writer(path);
    writer.setResolution(int(kLayoutDpi));
    writer.setTitle(filter && !filter->Title.isEmpty() ? filter->Title
                                                       : pages.front().source->title);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setPageLayout(pages.front().PageLayout());
    QPainter painter;
    if (!painter.begin(&writer))
        throw EReportError(QStringLiteral("No se pudo escribir el archivo PDF %1").arg(path));
    // Quality is only compared with 100, so 40 and 95 give the same pictures.
    if (quality >= 100)
        painter.setRenderHint(QPainter::LosslessImageRendering);
    const int count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        // begin() has already opened the first page. The layout is set before newPage() because it
        // applies to the page opened next.
        if (i > 0) {
            writer.setPageLayout(pages[i].PageLayout());
            writer.newPage();
        }
        painter.save();
        // The writer's dots per millimetre. Without the save and restore around it, page 2 would
        // be scaled twice.
        const double scale = writer.resolution() / kMmPerInch;
        painter.scale(scale, scale);
        PaintPage(painter, pages[i]);
        painter.restore();
        // Asked after the last page too, so a false there also raises.
        if (progress && !progress(i + 1, count)) {
            painter.end();
            throw EReportError(QStringLiteral("Exportación de %1 cancelada").arg(path));
        }
    }
    if (!painter.end())
        throw EReportError(QStringLiteral("No se pudo terminar el archivo PDF %1").arg(path));
}

} // namespace report
