// The preview window on the offscreen platform: navigation, zoom, find,
// the buttons a template offers, and a screenshot kept as an artifact.
#include "ReportFixture.h"
#include "platform/report/PreviewWindow.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace reporttest;
using report::TPreviewWindow;

namespace {

QAction *ActionOf(TPreviewWindow &w, const char *name)
{
    // ASSERT_NE works only in functions returning void, so a missing action is recorded as a
    // failure and null goes back to the caller.
    QAction *a = w.findChild<QAction *>(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// A report of three pages: 46 lines fill a page.
void FillThreePages(ErrorReport &r)
{
    // Entries 1 to 46 fall on page 1, 47 to 92 on page 2 and 93 to 100 on page 3. The find tests
    // rely on this split.
    for (int i = 1; i <= 100; ++i)
        r.AddClient(QStringLiteral("Entrada %1 del registro").arg(i));
}

QString ArtifactPath(const QString &name)
{
    // Artifacts go to the folder named in the environment, or to the system's temporary folder if
    // it is not set. The subfolder is created here because saving an image does not create it; one
    // that already exists is no problem.
    const QString root = qEnvironmentVariable("ZNM_TEST_TMP", QDir::tempPath());
    QDir().mkpath(QDir(root).filePath(QStringLiteral("artifacts")));
    return QDir(root).filePath(QStringLiteral("artifacts/") + name);
}

} // namespace

TEST(ReportPreview, OpensOnTheFirstPageAndNavigates)
{
    ErrorReport r;
    FillThreePages(r);
    r.report.PrepareReport(true);
    // A modeless window lets ShowPreparedReport return at once, so the test can drive it from
    // here.
    r.report.SetPreviewMode(report::TPreviewMode::Modeless);
    r.report.ShowPreparedReport();
    TPreviewWindow *w = r.report.PreviewWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Reporte de Errores")); // the template's title
    EXPECT_EQ(w->PageCount(), 3);
    EXPECT_EQ(w->CurrentPage(), 1);
    EXPECT_EQ(w->Zoom(), 1.0); // the template's 100 %
    auto *label = w->findChild<QLabel *>(QStringLiteral("lblPage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(ActionOf(*w, "actPrior")->isEnabled());

    // Connected after the window has opened, so it records only the moves made below: to 2, to 3
    // and back to 1. The trigger on the disabled action must add nothing, which is why exactly
    // three are expected.
    QSignalSpy spy(w, &TPreviewWindow::CurrentPageChanged);
    ActionOf(*w, "actNext")->trigger();
    EXPECT_EQ(w->CurrentPage(), 2);
    ActionOf(*w, "actLast")->trigger();
    EXPECT_EQ(w->CurrentPage(), 3);
    EXPECT_FALSE(ActionOf(*w, "actNext")->isEnabled());
    ActionOf(*w, "actNext")->trigger(); // disabled: nothing happens
    EXPECT_EQ(w->CurrentPage(), 3);
    ActionOf(*w, "actFirst")->trigger();
    EXPECT_EQ(w->CurrentPage(), 1);
    // Stops the test on a wrong count, since the next line reads the second signal, the move to
    // page 3.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 3);
    EXPECT_EQ(label->text(), QStringLiteral("Página 1 de 3"));

    // The values fit a factor of 1.25 per step: 1.0 * 1.25 = 1.25, and two steps down give 1.25 /
    // 1.25 / 1.25 = 0.8.
    ActionOf(*w, "actZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(w->Zoom(), 1.25);
    ActionOf(*w, "actZoomOut")->trigger();
    ActionOf(*w, "actZoomOut")->trigger();
    EXPECT_DOUBLE_EQ(w->Zoom(), 0.8);
    ActionOf(*w, "actZoom100")->trigger();
    EXPECT_DOUBLE_EQ(w->Zoom(), 1.0);

    // Closing deletes the window.
    w->close();
    // The deletion is only queued by close(), and no event loop runs in this test, so the queue is
    // flushed by hand. From here w must not be used; the report is asked again instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(r.report.PreviewWindow(), nullptr);
}

TEST(ReportPreview, FindMovesToTheMatchAndGoesOnFromIt)
{
    ErrorReport r;
    FillThreePages(r);
    r.report.PrepareReport(true);
    // The window is built directly from the prepared pages and the template's preview settings,
    // without going through ShowPreparedReport.
    TPreviewWindow w(std::make_shared<report::TPreparedPages>(r.report.PreparedPages()),
                     r.report.Template().preview, nullptr);
    w.show();
    // Written in lower case although the entry reads "Entrada 95", so the search must ignore case.
    // Entry 95 is on the last page.
    EXPECT_TRUE(w.Find(QStringLiteral("entrada 95 del")));
    EXPECT_EQ(w.CurrentPage(), 3);
    EXPECT_FALSE(w.FoundRect().isEmpty());
    // "Usuario" is on every page: from page 3 the next match wraps to page 1.
    EXPECT_TRUE(w.Find(QStringLiteral("Usuario")));
    EXPECT_EQ(w.CurrentPage(), 3);
    EXPECT_TRUE(w.Find(QStringLiteral("Usuario")));
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_TRUE(w.Find(QStringLiteral("Usuario")));
    EXPECT_EQ(w.CurrentPage(), 2);
    // A failed search also clears the rectangle of the previous match, so no stale hit stays
    // marked.
    EXPECT_FALSE(w.Find(QStringLiteral("no aparece en ninguna página")));
    EXPECT_TRUE(w.FoundRect().isEmpty());
    // The find box drives the same search.
    auto *edit = w.findChild<QLineEdit *>(QStringLiteral("edtFind"));
    ASSERT_NE(edit, nullptr);
    // Entry 50 lies between 47 and 92, hence page 2.
    edit->setText(QStringLiteral("Entrada 50 "));
    ActionOf(w, "actFind")->trigger();
    EXPECT_EQ(w.CurrentPage(), 2);
}

TEST(ReportPreview, OffersOnlyTheButtonsTheTemplateNames)
{
    ErrorReport r;
    r.report.LoadFromXml(QByteArrayLiteral(R"(<report name="Pocos">
  <page paper="A4"/>
  <preview zoom="150" buttons="print navigator"/>
</report>)"),
                         QStringLiteral("pocos.xml"));
    r.report.PrepareReport(true);
    TPreviewWindow w(std::make_shared<report::TPreparedPages>(r.report.PreparedPages()),
                     r.report.Template().preview, nullptr);
    // The template gives the zoom in percent and the window keeps it as a factor: 150 becomes 1.5.
    EXPECT_DOUBLE_EQ(w.Zoom(), 1.5);
    // isVisible() of an action is its own flag, so the window need not be shown.
    EXPECT_TRUE(ActionOf(w, "actPrint")->isVisible());
    EXPECT_TRUE(ActionOf(w, "actNext")->isVisible());
    // Buttons the template leaves out are hidden, not absent: ActionOf still has to find them.
    EXPECT_FALSE(ActionOf(w, "actFind")->isVisible());
    EXPECT_FALSE(ActionOf(w, "actZoomIn")->isVisible());
    EXPECT_FALSE(ActionOf(w, "actExportPdf")->isVisible());
}

TEST(ReportPreview, MessagesUseTheApplicationsBoxAndTheExportSuggestsAFileOfTheTitle)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    TPreviewWindow w(std::make_shared<report::TPreparedPages>(r.report.PreparedPages()),
                     r.report.Template().preview, nullptr);
    // The title serves twice: as the caption of the message boxes and as the source of the
    // suggested file name.
    w.setWindowTitle(QStringLiteral("Reporte de Errores : "));

    QStringList shown;
    // Answers each box at once, so none waits for a user. The list it fills is declared before it
    // and therefore outlives it.
    const ui::ScopedMessageBoxHandler boxes(
        [&](const QString &text, const QString &caption, int flags) {
            // Caption, text and flags are joined into one string, so a single comparison below
            // checks all three and the order of the boxes.
            shown << caption + u'|' + text + u'|' + QString::number(flags);
            return ui::IDOK;
        });
    w.findChild<QLineEdit *>(QStringLiteral("edtFind"))->setText(QStringLiteral("zzz"));
    ActionOf(w, "actFind")->trigger();
    // No printer on the test machine: its error, in the program's box.
    ActionOf(w, "actPrint")->trigger();
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("Reporte de Errores : |No se encontró \"zzz\"|64"),
                  QStringLiteral("Reporte de Errores : |No hay una impresora predeterminada|16"),
              }));

    // The colon and the blanks at the end of the title are dropped. In the second title the slash
    // and the backslash, which would separate folders, become blanks.
    EXPECT_EQ(QFileInfo(w.SuggestedPdfPath()).fileName(), QStringLiteral("Reporte de Errores.pdf"));
    w.setWindowTitle(QStringLiteral("a/b\\c"));
    EXPECT_EQ(QFileInfo(w.SuggestedPdfPath()).fileName(), QStringLiteral("a b c.pdf"));
}

TEST(ReportPreview, AModalPreviewReturnsWhenClosed)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    // Starts as false, so the test also fails if the timer finds no visible preview.
    bool sawModal = false;
    // Runs inside the preview's own event loop; closing ends it.
    QTimer::singleShot(0, [&sawModal] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TPreviewWindow *>(w);
                preview && preview->isVisible()) {
                // Read before closing, because a closed window is no longer the active modal one.
                // Without the close() that follows, ShowPreparedReport would never return.
                sawModal = QApplication::activeModalWidget() == preview;
                preview->close();
            }
    });
    r.report.ShowPreparedReport(); // Modal is the default
    EXPECT_TRUE(sawModal);
}

TEST(ReportPreview, AScreenshotOfARenderedPageIsKept)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("<b>15:</b>  La tabla NM_PREPA no respondió"));
    r.AddClient(QStringLiteral("<b>16:</b>  La tabla NM_PREDE no respondió"));
    r.AddServer(QStringLiteral("Servidor: línea del registro"));
    r.report.PrepareReport(true);
    r.report.SetPreviewMode(report::TPreviewMode::Modeless);
    r.report.ShowPreparedReport();
    TPreviewWindow *w = r.report.PreviewWindow();
    ASSERT_NE(w, nullptr);
    const QImage window = w->grab().toImage();
    EXPECT_TRUE(window.save(ArtifactPath(QStringLiteral("report_preview_window.png"))));

    const QImage page = w->PageImage(1);
    ASSERT_TRUE(page.save(ArtifactPath(QStringLiteral("report_preview_page1.png"))));
    // At 100 % the page is letter size at the screen's resolution, and it
    // shows the first line's grey and dark text.
    const double pxPerMm = w->logicalDpiX() / 25.4;
    EXPECT_NEAR(page.width(), 215.9 * pxPerMm, 1);
    EXPECT_NEAR(page.height(), 279.4 * pxPerMm, 1);
    // Sampled at 200 mm, to the right of the short texts: 37.5 mm is the middle of the first line
    // and 42.5 mm that of the second.
    EXPECT_EQ(page.pixelColor(int(200 * pxPerMm), int(37.5 * pxPerMm)), QColor(233, 233, 233));
    EXPECT_EQ(page.pixelColor(int(200 * pxPerMm), int(42.5 * pxPerMm)), QColor(Qt::white));
    int dark = 0;
    // Covers the first 50 mm of the first line, where its text stands. The grey ground of 233 is
    // far above the limit of 100, so only the letters are counted.
    for (int x = int(10 * pxPerMm); x < int(60 * pxPerMm); ++x)
        for (int y = int(35 * pxPerMm); y < int(40 * pxPerMm); ++y)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}
