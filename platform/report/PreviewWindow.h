#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;

namespace report {

class TPdfExport;
class TPageView;

// The preview of prepared pages: page navigation, zoom, find, print on the
// default printer and PDF export. The buttons offered follow the
// template's preview settings (docs/report.md lists which names count);
// actions are found by object name: actFirst, actPrior, actNext, actLast,
// actZoomIn, actZoomOut, actZoom100, actPageWidth, actFind, actPrint,
// actExportPdf; the find text is edtFind and the page count lblPage.
//
// It opens at 1000 x 760 where the screen has room, and otherwise as large
// as the screen's available area allows with the window manager's frame;
// always centred and fully on that screen. Messages (a printer error, a
// text not found) go through the application's message box.
class TPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    TPreviewWindow(std::shared_ptr<const TPreparedPages> pages, const TPreviewSettings &settings,
                   TPdfExport *filter, QWidget *parent = nullptr);
    ~TPreviewWindow() override;

    int PageCount() const { return int(m_pages->size()); }
    int CurrentPage() const { return m_page; } // from 1
    void SetCurrentPage(int page);             // kept within 1..PageCount()
    double Zoom() const { return m_zoom; }     // 1.0 is 100 %
    void SetZoom(double zoom);                 // kept within 0.1..10

    // Looks for the text (ignoring case) in the objects after the last
    // match, going on from the current page to the last and then from the
    // first; shows the page of the match and marks it. An empty text
    // clears the mark. Answers whether it found one.
    bool Find(const QString &text);
    // The object marked by the last Find, in page millimetres; empty when none.
    QRectF FoundRect() const { return m_found; }

    // A page as the preview draws it at the current zoom, on white.
    QImage PageImage(int page) const;

    // Where the PDF export's file dialog starts: the export filter's file
    // name when it has one, else the window's title as a file name in the
    // user's documents folder (the home folder when there is none).
    QString SuggestedPdfPath() const;

protected:
    // The first showing fits the window to its screen; until it has
    // settled, moves and resizes keep its frame there.
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

signals:
    void CurrentPageChanged(int page);

private:
    friend class TPageView;

    QAction *AddAction(QToolBar *toolBar, const QString &name, const QString &text,
                       const QKeySequence &key, bool offered);
    bool Offers(const QString &button) const;
    void UpdateState();
    void ExportInteractively();
    void PrintOnDefault();
    void FitToScreen();
    void KeepOnScreen();

    std::shared_ptr<const TPreparedPages> m_pages;
    QPointer<TPdfExport> m_filter;
    int m_page = 1;
    double m_zoom = 1;
    int m_foundPage = 0;
    int m_foundItem = -1;
    QString m_findLast;
    QRectF m_found;
    QScrollArea *m_scroll = nullptr;
    TPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLineEdit *m_findText = nullptr;
    QStringList m_buttons;
    QElapsedTimer m_placed; // since the first showing
};

} // namespace report
