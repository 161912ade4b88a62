/*
 * Shows prepared pages one at a time in a scrolled view, with a toolbar for paging, zoom, search,
 * printing and PDF export. The window holds the state (page, zoom, last match) and TPageView reads
 * it back when it sizes or paints itself. Changes of page and zoom therefore go through
 * SetCurrentPage and SetZoom, which store the value and then call UpdateState to refresh label,
 * actions and view. The pages are shared and constant, and there must be at least one. On its
 * first showing the window places itself on a screen, and KeepOnScreen corrects that for a short
 * while.
 */
#include "platform/report/PreviewWindow.h"

#include "platform/report/PdfExport.h"
#include "platform/report/Printing.h"
#include "platform/report/RichText.h"
#include "platform/report/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

constexpr int kPageMargin = 12; // pixels of grey around the page
constexpr QSize kDesignedSize(1000, 760);

// The window manager's frame around the program's windows, as it drew the
// active one; before any window is framed, a title bar's worth.
QMargins FrameMargins(const QWidget *active)
{
    if (active) {
        const QRect inner = active->geometry();
        const QRect outer = active->frameGeometry();
        const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
        // All four differences are zero while the active window has no frame; the estimate below
        // is used then.
        if (!m.isNull())
            return m;
    }
    return QMargins(8, 32, 8, 8);
}

// A file name made of the report's title: the characters that file systems
// or shells treat specially and runs of blanks go.
QString FileNameOf(const QString &title)
{
    QString name = title;
    // Each such character becomes a blank first, so that words stay apart: "Ventas: 1/2" ends as
    // "Ventas 1 2". A title of nothing but these characters ends empty and gets the default name.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral(" "));
    name = name.simplified();
    return name.isEmpty() ? QStringLiteral("Reporte") : name;
}

double PixelsPerMm(const QPaintDevice &device, double zoom)
{
    // At 96 dpi and zoom 1 this is about 3.78, so a page 210 mm wide takes some 794 pixels.
    return zoom * device.logicalDpiX() / kMmPerInch;
}

} // namespace

// Draws the current page at the window's zoom on a grey ground.
class TPageView : public QWidget
{
public:
    explicit TPageView(TPreviewWindow *owner) : QWidget(owner), m_owner(owner)
    {
        setAutoFillBackground(false);
    }

    void Refresh()
    {
        // The scroll area leaves the view's size alone, so the view takes the size of the new page
        // or zoom itself. The update is needed as well: a resize to the same size repaints
        // nothing.
        resize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        const QSizeF page = CurrentPage().SizeMm() * PixelsPerMm(*this, m_owner->Zoom());
        return QSize(qCeil(page.width()) + 2 * kPageMargin, qCeil(page.height()) + 2 * kPageMargin);
    }

    const TPreparedPage &CurrentPage() const
    {
        return (*m_owner->m_pages)[m_owner->CurrentPage() - 1];
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const TPreparedPage &page = CurrentPage();
        const double scale = PixelsPerMm(*this, m_owner->Zoom());
        const QSizeF size = page.SizeMm() * scale;
        painter.fillRect(QRectF(QPointF(kPageMargin, kPageMargin), size), Qt::white);
        // The margin is in pixels, so it is applied before the scale; after it, the 12 would count
        // as millimetres.
        painter.translate(kPageMargin, kPageMargin);
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintPage(painter, page);
        // The match stays stored while other pages are shown, so the mark returns with its page.
        // The painter is still in millimetres here, which is the unit of FoundRect() and of the
        // pen's width.
        if (!m_owner->FoundRect().isEmpty() && m_owner->m_foundPage == m_owner->CurrentPage()) {
            painter.setClipping(false);
            painter.fillRect(m_owner->FoundRect(), QColor(255, 220, 0, 90));
            QPen pen(QColor(230, 120, 0));
            pen.setWidthF(0.3);
            painter.setPen(pen);
            painter.drawRect(m_owner->FoundRect());
        }
    }

private:
    friend class TPreviewWindow;
    TPreviewWindow *m_owner;
};

TPreviewWindow::TPreviewWindow(std::shared_ptr<const TPreparedPages> pages,
                               const TPreviewSettings &settings, TPdfExport *filter,
                               QWidget *parent)
    : QDialog(parent), m_pages(std::move(pages)), m_filter(filter),
      m_zoom(settings.zoomPercent / 100.0), m_buttons(settings.buttons)
{
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(kDesignedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(toolBar);

    m_view = new TPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(m_scroll, 1);

    const bool navigate = Offers(QStringLiteral("navigator"));
    const bool zoom = Offers(QStringLiteral("zoom"));
    const bool find = Offers(QStringLiteral("find"));
    const bool print = Offers(QStringLiteral("print"));
    // One button serves both names; either of them offers it.
    const bool exportPdf =
        Offers(QStringLiteral("export")) || Offers(QStringLiteral("exportQuick"));

    QAction *a = AddAction(toolBar, QStringLiteral("actFirst"), QStringLiteral("Primera"),
                           QKeySequence(Qt::CTRL | Qt::Key_Home), navigate);
    connect(a, &QAction::triggered, this, [this] { SetCurrentPage(1); });
    a = AddAction(toolBar, QStringLiteral("actPrior"), QStringLiteral("Anterior"),
                  QKeySequence(Qt::Key_PageUp), navigate);
    connect(a, &QAction::triggered, this, [this] { SetCurrentPage(m_page - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(m_pageLabel);
    a = AddAction(toolBar, QStringLiteral("actNext"), QStringLiteral("Siguiente"),
                  QKeySequence(Qt::Key_PageDown), navigate);
    connect(a, &QAction::triggered, this, [this] { SetCurrentPage(m_page + 1); });
    a = AddAction(toolBar, QStringLiteral("actLast"), QStringLiteral("Última"),
                  QKeySequence(Qt::CTRL | Qt::Key_End), navigate);
    connect(a, &QAction::triggered, this, [this] { SetCurrentPage(PageCount()); });

    toolBar->addSeparator();
    a = AddAction(toolBar, QStringLiteral("actZoomOut"), QStringLiteral("Alejar"),
                  QKeySequence::ZoomOut, zoom);
    // The inverse of the step in actZoomIn: out and in again gives 1, 0.8, 1, except where
    // SetZoom's limits cut a step short.
    connect(a, &QAction::triggered, this, [this] { SetZoom(m_zoom / 1.25); });
    a = AddAction(toolBar, QStringLiteral("actZoomIn"), QStringLiteral("Acercar"),
                  QKeySequence::ZoomIn, zoom);
    connect(a, &QAction::triggered, this, [this] { SetZoom(m_zoom * 1.25); });
    a = AddAction(toolBar, QStringLiteral("actZoom100"), QStringLiteral("100 %"),
                  QKeySequence(Qt::CTRL | Qt::Key_0), zoom);
    connect(a, &QAction::triggered, this, [this] { SetZoom(1); });
    a = AddAction(toolBar, QStringLiteral("actPageWidth"), QStringLiteral("Ancho de página"), {},
                  zoom);
    connect(a, &QAction::triggered, this, [this] {
        const double width = m_scroll->viewport()->width() - 2 * kPageMargin;
        // The width the page has at zoom 1 divides the room between the margins. With 976 pixels
        // of viewport, 952 remain; a page of 794 pixels at zoom 1 then gets a zoom of about 1.2.
        SetZoom(width / (m_view->CurrentPage().SizeMm().width() * PixelsPerMm(*m_view, 1)));
    });

    toolBar->addSeparator();
    // Created even when find is not offered, because the slot of actFind reads it; it then stays
    // hidden and out of the toolbar.
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("edtFind"));
    m_findText->setPlaceholderText(QStringLiteral("Buscar"));
    m_findText->setMaximumWidth(160);
    m_findText->setVisible(find);
    if (find)
        toolBar->addWidget(m_findText);
    a = AddAction(toolBar, QStringLiteral("actFind"), QStringLiteral("Buscar"),
                  QKeySequence::FindNext, find);
    connect(a, &QAction::triggered, this, [this] {
        if (!Find(m_findText->text()) && !m_findText->text().isEmpty())
            ui::Application().MessageBox(
                QStringLiteral("No se encontró \"%1\"").arg(m_findText->text()), windowTitle(),
                ui::MB_OK | ui::MB_ICONINFORMATION);
    });
    connect(m_findText, &QLineEdit::returnPressed, a, &QAction::trigger);

    toolBar->addSeparator();
    a = AddAction(toolBar, QStringLiteral("actPrint"), QStringLiteral("Imprimir"),
                  QKeySequence::Print, print);
    connect(a, &QAction::triggered, this, &TPreviewWindow::PrintOnDefault);
    a = AddAction(toolBar, QStringLiteral("actExportPdf"), QStringLiteral("PDF"),
                  QKeySequence::Save, exportPdf);
    a->setToolTip(QStringLiteral("Exportar a PDF"));
    connect(a, &QAction::triggered, this, &TPreviewWindow::ExportInteractively);
    a = AddAction(toolBar, QStringLiteral("actClose"), QStringLiteral("Cerrar"), {}, true);
    connect(a, &QAction::triggered, this, &QDialog::close);
    // Comes last, since it needs the label, the view and the named actions to exist. It also sets
    // which navigation actions are enabled on page 1.
    UpdateState();
}

bool TPreviewWindow::Offers(const QString &button) const
{
    // A template that names no buttons gets them all.
    return m_buttons.isEmpty() || m_buttons.contains(button);
}

TPreviewWindow::~TPreviewWindow() = default;

QAction *TPreviewWindow::AddAction(QToolBar *toolBar, const QString &name, const QString &text,
                                   const QKeySequence &key, bool offered)
{
    // Owned by the window whether offered or not, so the constructor can connect every action and
    // UpdateState can look them up by name. One not offered is disabled as well as hidden, which
    // keeps its shortcut from working.
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setVisible(offered);
    action->setEnabled(offered);
    addAction(action); // its shortcut works wherever the focus is
    if (offered)
        toolBar->addAction(action);
    return action;
}

void TPreviewWindow::SetCurrentPage(int page)
{
    page = std::clamp(page, 1, PageCount());
    // Also the case of going back from page 1 or on from the last page, where the clamp gives the
    // same page: no scrolling and no signal.
    if (page == m_page)
        return;
    // Stored before UpdateState, because the view takes its size from the current page. The signal
    // goes out last, when window and view already agree on the new page.
    m_page = page;
    UpdateState();
    m_scroll->verticalScrollBar()->setValue(0);
    emit CurrentPageChanged(m_page);
}

void TPreviewWindow::SetZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 10.0);
    UpdateState();
}

void TPreviewWindow::UpdateState()
{
    m_pageLabel->setText(QStringLiteral("Página %1 de %2").arg(m_page).arg(PageCount()));
    const bool navigate = Offers(QStringLiteral("navigator"));
    // The offer is tested again here; otherwise a page change would enable actions that the
    // template leaves out, and their shortcuts with them.
    for (const char *name : {"actFirst", "actPrior"})
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(navigate && m_page > 1);
    for (const char *name : {"actNext", "actLast"})
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(navigate && m_page < PageCount());
    m_view->Refresh();
}

bool TPreviewWindow::Find(const QString &text)
{
    // Cleared before searching, so a search that fails leaves no old mark behind.
    m_found = QRectF();
    // Another text starts at the top of the page shown. The same text goes on after the last
    // match, on that match's page, even when a different page has been shown since.
    if (text != m_findLast) {
        m_findLast = text;
        m_foundItem = -1;
    }
    if (text.isEmpty()) {
        m_foundItem = -1;
        m_view->update();
        return false;
    }
    const int pageCount = PageCount();
    int page = m_foundItem >= 0 ? m_foundPage : m_page;
    int start = m_foundItem >= 0 ? m_foundItem + 1 : 0;
    // Every page once, and the starting page's items before the start last.
    for (int step = 0; step <= pageCount; ++step) {
        const std::vector<TPreparedItem> &items = (*m_pages)[page - 1].items;
        // In a new search m_foundItem is -1, which makes the end 0: the extra step looks at
        // nothing, since the starting page was searched whole.
        const int end = step == pageCount ? m_foundItem + 1 : int(items.size());
        for (int i = start; i < std::min(end, int(items.size())); ++i) {
            const auto *t = std::get_if<TPreparedText>(&items[i]);
            if (t &&
                VisibleText(t->text, t->object->allowHtml).contains(text, Qt::CaseInsensitive)) {
                // Page, item and rect are stored before the view is told to repaint, since
                // painting reads them.
                m_foundPage = page;
                m_foundItem = i;
                m_found = t->clip;
                if (page != m_page)
                    SetCurrentPage(page);
                else
                    m_view->update();
                // Comes after SetCurrentPage, which gives the view the new page's size and scrolls
                // to the top. The match's centre is in page millimetres and has to become a view
                // pixel, margin included.
                const double scale = PixelsPerMm(*m_view, m_zoom);
                m_scroll->ensureVisible(int(kPageMargin + m_found.center().x() * scale),
                                        int(kPageMargin + m_found.center().y() * scale));
                return true;
            }
        }
        // Wraps round: of 3 pages, 2 leads to 3 and 3 to 1.
        page = page % pageCount + 1;
        start = 0;
    }
    // The next search for the same text starts afresh from the page shown.
    m_foundItem = -1;
    m_view->update();
    return false;
}

QImage TPreviewWindow::PageImage(int page) const
{
    // A page number out of range gives the nearest page. The image is the page alone, without the
    // grey margin and the mark of a match.
    const TPreparedPage &p = (*m_pages)[std::clamp(page, 1, PageCount()) - 1];
    const double scale = PixelsPerMm(*m_view, m_zoom);
    const QSizeF size = p.SizeMm() * scale;
    QImage image(qCeil(size.width()), qCeil(size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    PaintPage(painter, p);
    return image;
}

void TPreviewWindow::PrintOnDefault()
{
    // Runs as a slot, and an exception must not pass through Qt's signal delivery; the error is
    // shown here instead.
    try {
        PrintOnDefaultPrinter(*m_pages);
    } catch (const rtl::Exception &e) {
        ui::Application().MessageBox(e.Message(), windowTitle(), ui::MB_OK | ui::MB_ICONSTOP);
    }
}

QString TPreviewWindow::SuggestedPdfPath() const
{
    // The pointer is guarded: once the filter is destroyed it reads as null, and the suggestion
    // falls back to the title.
    const TPdfExport *filter = m_filter.data();
    if (filter && !filter->FileName.isEmpty())
        return filter->FileName;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist, so the folder is checked before
    // it is used.
    const QDir folder(!documents.isEmpty() && QDir(documents).exists() ? documents
                                                                       : QDir::homePath());
    return folder.filePath(FileNameOf(windowTitle()) + QStringLiteral(".pdf"));
}

void TPreviewWindow::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. These and later showings leave the window where the user put it.
    if (!event->spontaneous() && !m_placed.isValid()) {
        m_placed.start();
        // Placed before the base class gets the event: QDialog centres a dialog on its parent
        // unless it has been given a position already.
        FitToScreen();
    }
    QDialog::showEvent(event);
}

// The window manager's frame is known only once it has framed the window:
// until the window has settled, a frame that sticks out is brought back.
void TPreviewWindow::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    KeepOnScreen();
}

void TPreviewWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    KeepOnScreen();
}

void TPreviewWindow::KeepOnScreen()
{
    constexpr qint64 kSettleMs = 2000;
    // Only the first 2 seconds after the first showing count; later the user may move the window
    // partly off the screen.
    if (!m_placed.isValid() || m_placed.elapsed() > kSettleMs || !isVisible() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    if (area.contains(outer))
        return;
    const QRect inner = geometry();
    const int frameWidth = outer.width() - inner.width();
    const int frameHeight = outer.height() - inner.height();
    // Shrunk before it is moved: once client and frame fit the area, the clamps below have a lower
    // bound that does not exceed the upper one.
    const QSize client =
        size().boundedTo(QSize(area.width() - frameWidth, area.height() - frameHeight));
    if (client != size())
        resize(client);
    // QRect::right() is the last pixel inside, hence the 1. In an area from 0 to 1919, a client of
    // 1000 and a frame of 16 may start at 904 at most. The place is that of the frame, which is
    // also what move() expects of a window.
    const int x =
        std::clamp(outer.x(), area.left(), area.right() + 1 - client.width() - frameWidth);
    const int y =
        std::clamp(outer.y(), area.top(), area.bottom() + 1 - client.height() - frameHeight);
    // Moving or resizing brings events that call this method again. It changes only what differs
    // and returns early once the frame is inside, so the calls come to an end.
    if (QPoint(x, y) != outer.topLeft())
        move(x, y);
}

// The designed size where the screen has room, else the screen's available
// area less the window manager's frame; centred there, so the title bar and
// every edge are on the screen the window opens on (that of the window the
// person works in).
void TPreviewWindow::FitToScreen()
{
    // While this window is being shown, the active one is still the one it was opened from.
    // Without one, the screen under the mouse pointer is taken, then the primary screen.
    const QWidget *active = QApplication::activeWindow();
    QScreen *screen = active ? active->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(active);
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    // On a screen of 1366 x 768 with the estimated margins, the room is 1350 x 728 and the client
    // area becomes 1000 x 728. It is then placed at 183, 32: 8 of frame and half of the 350 left
    // over, and right below the title bar.
    const QSize client = kDesignedSize.boundedTo(room);
    // The client area's place, inside the frame to come.
    setGeometry(QRect(QPoint(area.left() + frame.left() + (room.width() - client.width()) / 2,
                             area.top() + frame.top() + (room.height() - client.height()) / 2),
                      client));
    // Should the real frame differ from the estimate, look again once the
    // window manager has framed the window.
    QTimer::singleShot(250, this, &TPreviewWindow::KeepOnScreen);
}

void TPreviewWindow::ExportInteractively()
{
    const TPdfExport *filter = m_filter.data();
    const QString suggested = SuggestedPdfPath();
    QFileDialog::Options options;
    // Without a filter the dialog does not ask before replacing a file, as with the filter's
    // default.
    if (!(filter ? filter->OverwritePrompt : false))
        options |= QFileDialog::DontConfirmOverwrite;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"), suggested,
                                     QStringLiteral("PDF (*.pdf)"), nullptr, options);
    if (path.isEmpty())
        return;
    std::unique_ptr<QProgressDialog> progress;
    if (filter ? filter->ShowProgress : true) {
        progress =
            std::make_unique<QProgressDialog>(QStringLiteral("Exportando a PDF..."),
                                              QStringLiteral("Cancelar"), 0, PageCount(), this);
        // Blocks input to the preview while events are processed between pages, so a second export
        // cannot be started during the first.
        progress->setWindowModality(Qt::WindowModal);
        // Shown at once; by default the dialog would wait some seconds to see whether the work
        // takes long.
        progress->setMinimumDuration(0);
    }
    try {
        WritePdf(*m_pages, path, filter, [&progress](int done, int) {
            if (!progress)
                return true;
            progress->setValue(done);
            // The export runs in the GUI thread, so a click on the cancel button is only noticed
            // when events are processed here. The answer false then makes WritePdf stop and raise.
            QCoreApplication::processEvents();
            return !progress->wasCanceled();
        });
    } catch (const rtl::Exception &e) {
        ui::Application().MessageBox(e.Message(), windowTitle(), ui::MB_OK | ui::MB_ICONSTOP);
    }
}

} // namespace report
