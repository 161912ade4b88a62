#pragma once

#include "platform/report/PdfExport.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/Template.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace report {

class TDataAlias;
class TPreviewWindow;

class TReport;

// What ShowPreparedReport does when no output handler is installed.
enum class TPreviewMode
{
    Modal,    // the preview window, until the user closes it (the default)
    Modeless, // the preview window, returning at once
    ExportPdf // no window: the PDF is written to PreviewPdfPath()
};

// The report component: a template, the data aliases it reads, a value
// handler for its variables, the pages of the last preparation, and their
// preview, PDF export and printing. The component name is objectName();
// the owner is the QObject parent.
class TReport : public QObject
{
    Q_OBJECT
public:
    explicit TReport(QObject *owner = nullptr);
    ~TReport() override;

    // --- template ---------------------------------------------------------
    // From a file or a Qt resource (":/reports/RptErrores.xml"). A template
    // that does not load raises EReportError and the report keeps the one
    // it had.
    void LoadFromFile(const QString &path);
    void LoadFromXml(const QByteArray &xml, const QString &sourceName);
    bool HasTemplate() const { return m_template != nullptr; }
    const TReportTemplate &Template() const; // EReportError when none

    // --- data -------------------------------------------------------------
    // Aliases are found by user name: first those added here, then the
    // TDataAlias components of the report's owner.
    void AddDataSet(TDataAlias *alias);
    TDataAlias *FindDataAlias(const QString &userName) const;

    const TGetValueEvent &OnGetValue() const { return m_onGetValue; }
    void SetOnGetValue(TGetValueEvent handler) { m_onGetValue = std::move(handler); }

    // What [DATE] and [TIME] print: by default the moment PrepareReport
    // starts, the same on every page; a fixed moment when set.
    void SetReportDateTime(std::optional<rtl::TDateTime> moment) { m_dateTime = moment; }

    // --- preparation ------------------------------------------------------
    // Lays the template out over the aliases' data. clearLastReport drops
    // the pages of an earlier preparation; otherwise the new pages follow
    // them and their numbers continue. A failure leaves the earlier pages
    // as they were.
    void PrepareReport(bool clearLastReport = true);
    const TPreparedPages &PreparedPages() const { return *m_pages; }
    int PreparedPageCount() const { return int(m_pages->size()); }

    // --- output -------------------------------------------------------------
    // Shows the prepared pages as the preview mode says. EReportError when
    // nothing is prepared, or when a window is asked for in a program
    // without QApplication.
    void ShowPreparedReport();
    TPreviewMode PreviewMode() const { return m_previewMode; }
    void SetPreviewMode(TPreviewMode mode) { m_previewMode = mode; }
    const QString &PreviewPdfPath() const { return m_previewPdfPath; }
    void SetPreviewPdfPath(const QString &path) { m_previewPdfPath = path; }
    // The window the last Modeless show opened, while it is open.
    TPreviewWindow *PreviewWindow() const;

    // The export filter whose settings apply: the one set here, otherwise
    // the latest TPdfExport alive, otherwise none (the defaults).
    TPdfExport *PdfExport() const;
    void SetPdfExport(TPdfExport *filter) { m_pdfExport = filter; }
    // Writes the prepared pages as a PDF, with the filter's settings.
    void ExportPdf(const QString &path);
    // Writes to the filter's FileName with its settings.
    void Export(const TPdfExport &filter);

    // Prints on the default printer, or on a printer already set up.
    void Print();
    void Print(QPrinter &printer);

private:
    std::shared_ptr<const TReportTemplate> m_template;
    QList<QPointer<TDataAlias>> m_aliases;
    TGetValueEvent m_onGetValue;
    std::optional<rtl::TDateTime> m_dateTime;
    std::shared_ptr<const TPreparedPages> m_pages;
    TPreviewMode m_previewMode = TPreviewMode::Modal;
    QString m_previewPdfPath;
    QPointer<TPdfExport> m_pdfExport;
    QPointer<TPreviewWindow> m_preview;
};

// How the host has every report shown: while one is installed,
// ShowPreparedReport hands the prepared report to it instead of following
// the report's preview mode (a batch host exports the PDF, so no window
// opens). The report engine is a shared library, so a handler the host
// installs also serves the reports of the modules it loads.
using TReportOutputHandler = std::function<void(TReport &report)>;

// Installs handler for its lifetime; the previous one (or none) comes back
// when it ends. Scopes nest.
class ScopedReportOutputHandler
{
public:
    explicit ScopedReportOutputHandler(TReportOutputHandler handler);
    ~ScopedReportOutputHandler();
    ScopedReportOutputHandler(const ScopedReportOutputHandler &) = delete;
    ScopedReportOutputHandler &operator=(const ScopedReportOutputHandler &) = delete;

private:
    TReportOutputHandler m_previous;
};

} // namespace report
