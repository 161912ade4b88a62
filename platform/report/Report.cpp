/*
 * Holds a report's template and its prepared pages as shared immutable snapshots that are replaced
 * whole, so whoever still holds an old one is unaffected. Loading swaps the template,
 * PrepareReport builds pages from it, and showing, exporting and printing read the current pages.
 * Loading alone leaves those pages as they were. One process-wide output handler, installed by
 * scope objects, can take over the showing of every report.
 */
#include "platform/report/Report.h"

#include "platform/report/DataAlias.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/Printing.h"
#include "platform/report/ReportError.h"

#include <QApplication>
#include <utility>

namespace report {

namespace {

// The one slot behind all reports and scopes. It is empty until a scope fills it, and being a
// local static it is built on first use.
TReportOutputHandler &OutputHandler()
{
    static TReportOutputHandler handler;
    return handler;
}

} // namespace

TReport::TReport(QObject *owner) : QObject(owner), m_pages(std::make_shared<const TPreparedPages>())
{
}

TReport::~TReport()
{
    // A modeless window deletes itself on close, which nulls the QPointer, so this deletes only a
    // window that is still open.
    delete m_preview.data();
}

void TReport::LoadFromFile(const QString &path)
{
    m_template = std::make_shared<const TReportTemplate>(LoadTemplate(path));
}

void TReport::LoadFromXml(const QByteArray &xml, const QString &sourceName)
{
    m_template = std::make_shared<const TReportTemplate>(ParseTemplate(xml, sourceName));
}

const TReportTemplate &TReport::Template() const
{
    if (!m_template)
        throw EReportError(QStringLiteral("El reporte %1 no tiene plantilla").arg(objectName()));
    return *m_template;
}

void TReport::AddDataSet(TDataAlias *alias)
{
    if (alias && !m_aliases.contains(alias))
        m_aliases.append(alias);
}

TDataAlias *TReport::FindDataAlias(const QString &userName) const
{
    // An added alias that has since been destroyed leaves a null entry, which is skipped.
    for (const QPointer<TDataAlias> &a : m_aliases)
        if (a && a->UserName() == userName)
            return a;
    if (parent())
        for (TDataAlias *a : parent()->findChildren<TDataAlias *>(Qt::FindDirectChildrenOnly))
            if (a->UserName() == userName)
                return a;
    return nullptr;
}

void TReport::PrepareReport(bool clearLastReport)
{
    Template(); // raises when there is none
    TEngineInput input;
    input.source = m_template;
    input.findAlias = [this](const QString &name) { return FindDataAlias(name); };
    input.onGetValue = m_onGetValue;
    input.dateTime = m_dateTime ? *m_dateTime : rtl::Now();
    // Appending to 3 existing pages starts the new ones at 4.
    input.firstPageNumber = clearLastReport ? 1 : PreparedPageCount() + 1;
    TPreparedPages pages = BuildPages(input);
    if (!clearLastReport) {
        // The earlier pages are copied, not moved, because m_pages is const and an open preview
        // may share it. Only the new pages are moved in behind them.
        TPreparedPages all = *m_pages;
        all.insert(all.end(), std::make_move_iterator(pages.begin()),
                   std::make_move_iterator(pages.end()));
        pages = std::move(all);
    }
    // A preview still open keeps the pages it shows.
    m_pages = std::make_shared<const TPreparedPages>(std::move(pages));
}

void TReport::ShowPreparedReport()
{
    if (m_pages->empty())
        throw EReportError(QStringLiteral("El reporte %1 no está preparado").arg(objectName()));
    // Tested before the preview mode and the QApplication check, so a handler also works in a
    // program without windows. Empty pages have already raised by now.
    if (const TReportOutputHandler &handler = OutputHandler()) {
        handler(*this);
        return;
    }
    if (m_previewMode == TPreviewMode::ExportPdf) {
        if (m_previewPdfPath.isEmpty())
            throw EReportError(QStringLiteral("El reporte %1 no tiene archivo PDF para mostrarse")
                                   .arg(objectName()));
        ExportPdf(m_previewPdfPath);
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EReportError(QStringLiteral("La vista previa del reporte %1 necesita una aplicación "
                                          "con ventanas")
                               .arg(objectName()));
    // The pages' own template, which a later LoadFromFile does not change.
    const TReportTemplate &shown = *m_pages->front().source;
    const TPreviewSettings &settings = shown.preview;
    const QString &title = shown.title;
    if (m_previewMode == TPreviewMode::Modal) {
        TPreviewWindow window(m_pages, settings, PdfExport());
        window.setWindowTitle(title);
        window.exec();
        return;
    }
    // At most one modeless window exists per report: the earlier one goes before its replacement
    // is built.
    delete m_preview.data();
    m_preview = new TPreviewWindow(m_pages, settings, PdfExport());
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowTitle(title);
    m_preview->show();
}

TPreviewWindow *TReport::PreviewWindow() const
{
    return m_preview.data();
}

TPdfExport *TReport::PdfExport() const
{
    // If the filter set here is destroyed, the QPointer turns null and the latest one applies
    // again.
    return m_pdfExport ? m_pdfExport.data() : TPdfExport::Latest();
}

void TReport::ExportPdf(const QString &path)
{
    WritePdf(*m_pages, path, PdfExport());
}

void TReport::Export(const TPdfExport &filter)
{
    if (filter.FileName.isEmpty())
        throw EReportError(
            QStringLiteral("El filtro %1 no tiene nombre de archivo").arg(filter.objectName()));
    // The given filter is used directly, whatever PdfExport() would return.
    WritePdf(*m_pages, filter.FileName, &filter);
}

void TReport::Print()
{
    PrintOnDefaultPrinter(*m_pages);
}

void TReport::Print(QPrinter &printer)
{
    PrintPages(*m_pages, printer);
}

ScopedReportOutputHandler::ScopedReportOutputHandler(TReportOutputHandler handler)
    : m_previous(std::exchange(OutputHandler(), std::move(handler)))
{
}

ScopedReportOutputHandler::~ScopedReportOutputHandler()
{
    // Scopes must end in reverse order of creation. With A installed and then B, ending B restores
    // A, and ending A restores what preceded it.
    OutputHandler() = std::move(m_previous);
}

} // namespace report
