// Where the error report's objects land on the prepared pages: growth,
// shifting, splitting, page breaks, shading and the data it reads.
#include "ReportFixture.h"
#include "platform/report/ReportError.h"

#include <gtest/gtest.h>
#include <set>

using namespace reporttest;
using report::TPreparedPage;
using report::TPreparedText;

namespace {

std::vector<const TPreparedText *> Texts(const TPreparedPage &page, const char *objectName)
{
    std::vector<const TPreparedText *> out;
    for (const report::TPreparedItem &item : page.items)
        if (const auto *t = std::get_if<TPreparedText>(&item))
            if (t->object->name == QLatin1String(objectName))
                out.push_back(t);
    return out;
}

const TPreparedText &Only(const TPreparedPage &page, const char *objectName)
{
    static const TPreparedText none{};
    const auto texts = Texts(page, objectName);
    EXPECT_EQ(texts.size(), 1u) << objectName;
    return texts.empty() ? none : *texts.front();
}

// Page top margin + header height: where the first data line starts.
constexpr double kDataTop = 10 + 25;
// Page height - bottom margin - footer height.
constexpr double kFooterTop = 279.4 - 10 - 4;

} // namespace

TEST(ReportLayout, LinesFollowTheHeaderOneBandAfterTheOther)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("cliente 1"));
    r.AddClient(QStringLiteral("cliente 2"));
    r.AddServer(QStringLiteral("servidor 1"));
    r.report.PrepareReport(true);
    ASSERT_EQ(r.report.PreparedPageCount(), 1);
    const TPreparedPage &page = r.report.PreparedPages().front();
    const auto client = Texts(page, "MemErrCliente");
    const auto server = Texts(page, "MemErrServidor");
    ASSERT_EQ(client.size(), 2u);
    ASSERT_EQ(server.size(), 1u);
    EXPECT_EQ(client[0]->text, QStringLiteral("cliente 1"));
    EXPECT_EQ(client[1]->text, QStringLiteral("cliente 2"));
    EXPECT_EQ(server[0]->text, QStringLiteral("servidor 1"));
    EXPECT_EQ(client[0]->rect, QRectF(10, kDataTop, 195.9, 5));
    EXPECT_EQ(client[1]->rect, QRectF(10, kDataTop + 5, 195.9, 5));
    EXPECT_EQ(server[0]->rect, QRectF(10, kDataTop + 10, 195.9, 5));
    // Header at the top margin, footer at the bottom one.
    EXPECT_EQ(Only(page, "MemNomEmpr").rect.topLeft(), QPointF(10 + 40, 10 + 3));
    EXPECT_EQ(Only(page, "MemUsuario").rect, QRectF(10 + 60, kFooterTop, 50, 4));
}

TEST(ReportLayout, ShadingFollowsOddLinesAndRestartsInEachBand)
{
    ErrorReport r;
    for (int i = 1; i <= 3; ++i)
        r.AddClient(QStringLiteral("cliente %1").arg(i));
    for (int i = 1; i <= 2; ++i)
        r.AddServer(QStringLiteral("servidor %1").arg(i));
    r.report.PrepareReport(true);
    const TPreparedPage &page = r.report.PreparedPages().front();
    const QColor grey(233, 233, 233);
    const auto client = Texts(page, "MemErrCliente");
    const auto server = Texts(page, "MemErrServidor");
    ASSERT_EQ(client.size(), 3u);
    ASSERT_EQ(server.size(), 2u);
    EXPECT_EQ(client[0]->fill, grey);
    EXPECT_FALSE(client[1]->fill.isValid());
    EXPECT_EQ(client[2]->fill, grey);
    EXPECT_EQ(server[0]->fill, grey);
    EXPECT_FALSE(server[1]->fill.isValid());
}

TEST(ReportLayout, ALongEntryWrapsAndTheBandGrows)
{
    ErrorReport r;
    QString longText;
    for (int i = 1; i <= 40; ++i)
        longText += QStringLiteral("palabra%1 ").arg(i);
    r.AddClient(longText.trimmed());
    r.AddClient(QStringLiteral("siguiente"));
    r.report.PrepareReport(true);
    const auto client = Texts(r.report.PreparedPages().front(), "MemErrCliente");
    ASSERT_EQ(client.size(), 2u);
    // 40 words of about 17 mm at 10 pt take more than three lines of the
    // 196 mm band, each at least 10 pt high.
    EXPECT_GT(client[0]->rect.height(), 3 * 10 * 25.4 / 72);
    EXPECT_EQ(client[0]->rect.top(), kDataTop);
    EXPECT_DOUBLE_EQ(client[1]->rect.top(), client[0]->rect.bottom());
    EXPECT_EQ(client[1]->rect.height(), 5);
}

// Entries of 64 KiB full of '<' are laid out as written, and quickly: their
// tags are read in one pass. Each is split over several pages, shown once.
TEST(ReportLayout, LongEntriesFullOfAngleBracketsPrintAsWritten)
{
    const QString texts[] = {
        QStringLiteral("<b>7:</b> ") + QStringLiteral("a < b AND ").repeated(6553),
        QString(65533, u'<') + u'>',
    };
    for (const QString &text : texts) {
        ErrorReport r;
        r.AddClient(text);
        r.report.PrepareReport(true);
        ASSERT_GT(r.report.PreparedPageCount(), 1);
        double shown = 0;
        for (const TPreparedPage &page : r.report.PreparedPages()) {
            const auto client = Texts(page, "MemErrCliente");
            ASSERT_EQ(client.size(), 1u);
            EXPECT_EQ(client.front()->text, text);
            shown += client.front()->clip.height();
        }
        EXPECT_NEAR(shown, Only(r.report.PreparedPages().back(), "MemErrCliente").rect.height(),
                    1e-6);
    }
}

TEST(ReportLayout, ALongCompanyNamePushesDownWhatItOverlaps)
{
    ErrorReport r;
    r.company.Edit();
    r.company.FieldByName(QStringLiteral("NOM_EMPR"))
        ->SetAsString(QStringLiteral("Compañía de Servicios Generales, Administración de "
                                     "Nóminas, Seguridad Social y Gestión Humana de la Región "
                                     "Andina del Norte y del Pacífico S.A.S."));
    r.company.Post();
    r.AddClient(QStringLiteral("x"));
    r.report.PrepareReport(true);
    const TPreparedPage &page = r.report.PreparedPages().front();
    const QRectF name = Only(page, "MemNomEmpr").rect;
    const double grown = Only(page, "MemNitEmpr").rect.top() - (10 + 8);
    // Three lines where one was planned: two more, each at least 10 pt high.
    EXPECT_GT(grown, 2 * 10 * 25.4 / 72);
    // The tax number, title and definition move down together; the page
    // facts in their own column stay.
    EXPECT_NEAR(Only(page, "MemTitulo").rect.top(), 10 + 11.97 + grown, 1e-9);
    EXPECT_NEAR(Only(page, "MemDefinicion").rect.top(), 10 + 15.97 + grown, 1e-9);
    EXPECT_EQ(Only(page, "MemPagina").rect.top(), 10 + 8);
    EXPECT_EQ(Only(page, "MemHora").rect.top(), 10 + 16);
    // The header grows to hold the definition; the name reaches its bottom.
    const double headerBottom = Only(page, "MemDefinicion").rect.bottom();
    EXPECT_GT(headerBottom, kDataTop);
    EXPECT_DOUBLE_EQ(name.bottom(), headerBottom);
    EXPECT_DOUBLE_EQ(Texts(page, "MemErrCliente").front()->rect.top(), headerBottom);
}

TEST(ReportLayout, ABandTallerThanTheRestOfThePageContinuesOnTheNext)
{
    ErrorReport r;
    // 40 lines of 5 mm leave 30.4 mm on the first page.
    for (int i = 1; i <= 40; ++i)
        r.AddClient(QStringLiteral("línea %1").arg(i));
    QStringList parts;
    for (int i = 1; i <= 30; ++i)
        parts << QStringLiteral("parte %1").arg(i);
    r.AddClient(parts.join(u'\n'));
    r.report.PrepareReport(true);
    ASSERT_EQ(r.report.PreparedPageCount(), 2);
    const auto first = Texts(r.report.PreparedPages()[0], "MemErrCliente");
    const auto second = Texts(r.report.PreparedPages()[1], "MemErrCliente");
    ASSERT_EQ(first.size(), 41u);
    ASSERT_EQ(second.size(), 1u);
    const TPreparedText &head = *first.back();
    const TPreparedText &tail = *second.front();
    EXPECT_EQ(head.text, tail.text);
    EXPECT_EQ(head.clip.top(), kDataTop + 40 * 5);
    EXPECT_LE(head.clip.bottom(), kFooterTop);
    EXPECT_GT(head.clip.bottom(), kFooterTop - 4.5); // no more than a line left empty
    EXPECT_EQ(tail.clip.top(), kDataTop);
    // Together the two parts are the whole object.
    EXPECT_NEAR(head.clip.height() + tail.clip.height(), head.rect.height(), 1e-9);
    EXPECT_EQ(r.report.PreparedPages()[1].number, 2);
}

// At a page break the shading goes with the text of its line: no part of
// an entry without a line of its text (the gap above the first line, the
// space below the last) is left on a page by itself. Entries of 1 to 3
// lines after a first entry of m lines meet the page's end at many places.
TEST(ReportLayout, AtAPageBreakTheShadingMovesWithItsLine)
{
    const double lineHeight = 10 * 25.4 / 72; // at least, at 10 pt
    int betweenLines = 0;
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        ErrorReport r;
        r.AddClient(QStringLiteral("primera\n").repeated(m - 1) + QStringLiteral("primera"));
        for (int i = 1; i <= 80; ++i)
            r.AddClient(QStringLiteral("entrada %1").arg(i) +
                        QStringLiteral("\nsigue").repeated(i % 3));
        r.report.PrepareReport(true);
        int splits = 0;
        for (const TPreparedPage &page : r.report.PreparedPages())
            for (const TPreparedText *t : Texts(page, "MemErrCliente"))
                if (t->clip != t->rect) {
                    ++splits;
                    betweenLines += t->clip.top() == t->rect.top();
                    EXPECT_GE(t->clip.height(), lineHeight)
                        << "página " << page.number << ": " << t->text.toStdString();
                }
        EXPECT_LE(splits, 2 * (r.report.PreparedPageCount() - 1));
    }
    EXPECT_GT(betweenLines, 0); // some entries were split between their lines
}

TEST(ReportLayout, ABandThatMayNotSplitMovesToTheNextPageWhole)
{
    ErrorReport r;
    r.report.LoadFromXml(QByteArrayLiteral(R"(<report name="Entera">
  <page paper="A5" marginTop="10" marginBottom="10"/>
  <masterData name="B" height="5" stretch="true" dataSet="CdsRptErrores">
    <text name="T" left="0" top="0" width="100" height="5" stretch="actualHeight">[CdsRptErrores."TXT_ERRO"]</text>
  </masterData>
</report>)"),
                         QStringLiteral("entera.xml"));
    // A5 is 210 mm high: 190 mm of data, 37 lines of 5 mm and 5 mm left.
    for (int i = 1; i <= 37; ++i)
        r.AddClient(QString::number(i));
    r.AddClient(QStringLiteral("a\nb\nc"));
    r.report.PrepareReport(true);
    ASSERT_EQ(r.report.PreparedPageCount(), 2);
    const auto moved = Texts(r.report.PreparedPages()[1], "T");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.front()->text, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(moved.front()->rect.top(), 10);
    EXPECT_EQ(moved.front()->clip, moved.front()->rect);
}

TEST(ReportLayout, EmptyListsGiveOnePageWithHeaderAndFooter)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    ASSERT_EQ(r.report.PreparedPageCount(), 1);
    const TPreparedPage &page = r.report.PreparedPages().front();
    EXPECT_TRUE(Texts(page, "MemErrCliente").empty());
    EXPECT_TRUE(Texts(page, "MemErrServidor").empty());
    // Header objects first, then the footer's, one per line, tags removed.
    EXPECT_TRUE(page.Text().startsWith(QStringLiteral("Compañía Andina de Servicios S.A.\nNIT: ")));
    EXPECT_TRUE(page.Text().endsWith(QStringLiteral("Sistemas de Información")));
    EXPECT_EQ(Only(page, "MemPagina").text, QStringLiteral("Página: 1"));
    EXPECT_EQ(Only(page, "MemPrograma").text, QStringLiteral("Talvex: ZNmPrgse"));
}

TEST(ReportLayout, PreparingAgainReadsTheDataAgain)
{
    ErrorReport r;
    r.AddClient(QStringLiteral("primero"));
    r.report.PrepareReport(true);
    const auto firstRun = std::make_shared<report::TPreparedPages>(r.report.PreparedPages());
    r.AddClient(QStringLiteral("segundo"));
    r.user = QStringLiteral("OTRO");
    r.report.PrepareReport(true);
    ASSERT_EQ(r.report.PreparedPageCount(), 1);
    const TPreparedPage &page = r.report.PreparedPages().front();
    EXPECT_EQ(Texts(page, "MemErrCliente").size(), 2u);
    EXPECT_TRUE(page.Text().endsWith(QStringLiteral("\nprimero\nsegundo")));
    EXPECT_EQ(Only(page, "MemUsuario").text, QStringLiteral("Usuario: OTRO"));
    EXPECT_EQ(Texts(firstRun->front(), "MemErrCliente").size(), 1u);

    // Without clearing, the new pages follow and their numbers go on.
    r.report.PrepareReport(false);
    ASSERT_EQ(r.report.PreparedPageCount(), 2);
    EXPECT_EQ(Only(r.report.PreparedPages()[1], "MemPagina").text, QStringLiteral("Página: 2"));
}

TEST(ReportLayout, VariablesComeFromTheValueHandlerAndUnvaluedOnesPrintNothing)
{
    ErrorReport r;
    QStringList asked;
    r.report.SetOnGetValue([&asked](const QString &name, rtl::Variant &value) {
        asked << name;
        if (name == QLatin1String("gStTituloReporte"))
            value = rtl::Variant(int32_t(42));
    });
    r.report.PrepareReport(true);
    const TPreparedPage &page = r.report.PreparedPages().front();
    EXPECT_EQ(Only(page, "MemTitulo").text, QStringLiteral("42"));
    EXPECT_EQ(Only(page, "MemDefinicion").text, QString());
    EXPECT_EQ(Only(page, "MemUsuario").text, QStringLiteral("Usuario: "));
    asked.sort();
    asked.removeDuplicates();
    EXPECT_EQ(asked,
              QStringList({"gStCodUsua", "gStNomProg", "gStRptDefinicion", "gStTituloReporte"}));
}

TEST(ReportLayout, DateAndTimeFollowTheRegionalSettings)
{
    ErrorReport r;
    rtl::FormatSettings fs = rtl::FormatSettings::Invariant();
    fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.LongTimeFormat = QStringLiteral("hh.nn.ss");
    const rtl::ScopedFormatSettings scoped(fs);
    r.report.PrepareReport(true);
    const TPreparedPage &page = r.report.PreparedPages().front();
    EXPECT_EQ(Only(page, "MemFecha").text, QStringLiteral("Fecha: 2024-03-05"));
    EXPECT_EQ(Only(page, "MemHora").text, QStringLiteral("Hora: 14.07.09"));
}

TEST(ReportLayout, TheLogoIsReadFromTheBlobField)
{
    ErrorReport r;
    r.report.PrepareReport(true);
    const auto &page = r.report.PreparedPages().front();
    const auto *logo = std::get_if<report::TPreparedPicture>(&page.items.front());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->image.size(), QSize(200, 125));
    EXPECT_EQ(logo->image.pixelColor(5, 5), QColor(20, 60, 160));
    EXPECT_EQ(logo->rect, QRectF(10, 10, 40, 25));

    // Bytes that are no picture draw nothing and stop nothing.
    r.company.Edit();
    r.company.FieldByName(QStringLiteral("BMP_REPO"))->SetAsString(QStringLiteral("no image"));
    r.company.Post();
    r.report.PrepareReport(true);
    const auto &again = r.report.PreparedPages().front();
    EXPECT_TRUE(std::get<report::TPreparedPicture>(again.items.front()).image.isNull());
}

TEST(ReportLayout, AliasesAreFoundOnTheOwnerAndTheirDatasetsStayOpen)
{
    QObject module;
    auto *rpt = new report::TReport(&module);
    rpt->LoadFromXml(QByteArrayLiteral(R"(<report name="Mini">
  <page paper="A4"/>
  <masterData name="B" height="5" dataSet="Lista">
    <text name="T" left="0" top="0" width="50" height="5">[Lista."TXT"]</text>
  </masterData>
</report>)"),
                     QStringLiteral("mini.xml"));
    EXPECT_THROW(rpt->PrepareReport(true), report::EReportError); // no alias yet
    auto *alias = new report::TDataAlias(&module);
    alias->SetUserName(QStringLiteral("Lista"));
    try {
        rpt->PrepareReport(true);
        ADD_FAILURE() << "prepared without a dataset";
    } catch (const report::EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Lista"))) << e.what();
    }
    auto *ds = new data::TDataSet(&module);
    ds->AddField(QStringLiteral("TXT"), data::ftString, 10);
    alias->SetDataSet(ds);
    rpt->PrepareReport(true); // a closed dataset is opened
    EXPECT_TRUE(ds->Active());
    ds->AppendRecord({rtl::Variant("uno")});
    rpt->PrepareReport(true);
    EXPECT_TRUE(ds->Active());
    ASSERT_EQ(Texts(rpt->PreparedPages().front(), "T").size(), 1u);
    EXPECT_EQ(Texts(rpt->PreparedPages().front(), "T").front()->text, QStringLiteral("uno"));
    delete ds; // a dataset that goes away reads as none
    EXPECT_EQ(alias->DataSet(), nullptr);
}

TEST(ReportLayout, AnUnknownFieldNamesTheObject)
{
    ErrorReport r;
    r.clientErrors.Close();
    r.clientErrors.ClearFields();
    r.clientErrors.AddField(QStringLiteral("OTRO"), data::ftString, 10);
    r.clientErrors.CreateDataSet();
    r.AddClient(QStringLiteral("x"));
    try {
        r.report.PrepareReport(true);
        ADD_FAILURE() << "prepared";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("MemErrCliente: "))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TXT_ERRO"))) << e.what();
    }
}

TEST(ReportLayout, AFailedLoadKeepsTheTemplate)
{
    ErrorReport r;
    EXPECT_THROW(r.report.LoadFromXml("<report", QStringLiteral("roto.xml")), report::EReportError);
    EXPECT_EQ(r.report.Template().name, QStringLiteral("RptErrores"));
}

// A text an object prints again as it printed it last is laid out once,
// and the pages keep that layout to paint it: the header's date on every
// page, a column repeating its value. Texts that change are laid out again
// when painted, and no more than a bounded number of layouts is kept, so
// the pages of a long report stay small.
TEST(ReportLayout, TextsRepeatedFromPageToPageKeepTheirLayout)
{
    ErrorReport r;
    for (int i = 0; i < 1100; ++i) {
        r.AddClient(QStringLiteral("cliente %1").arg(i));
        r.AddClient(QStringLiteral("cliente %1").arg(i));
    }
    r.report.PrepareReport(true);
    const auto &pages = r.report.PreparedPages();
    ASSERT_GT(pages.size(), 3u);
    EXPECT_FALSE(Only(pages[0], "MemFecha").block); // not yet known to repeat
    const auto date = Only(pages[1], "MemFecha").block;
    ASSERT_TRUE(date);
    EXPECT_EQ(Only(pages[2], "MemFecha").block, date);
    EXPECT_EQ(Only(pages.back(), "MemUsuario").block, Only(pages[1], "MemUsuario").block);
    EXPECT_FALSE(Only(pages[2], "MemPagina").block);
    std::set<const report::TTextBlock *> kept;
    int entries = 0, keptEntries = 0;
    for (const TPreparedPage &page : pages) {
        for (const report::TPreparedItem &item : page.items) {
            const auto *t = std::get_if<TPreparedText>(&item);
            if (!t)
                continue;
            if (t->block)
                kept.insert(t->block.get());
            if (t->object->name == QLatin1String("MemErrCliente")) {
                ++entries;
                keptEntries += t->block != nullptr;
            }
        }
    }
    EXPECT_EQ(entries, 2200);
    // Each second line of a pair repeats the first, until the bound.
    EXPECT_EQ(kept.size(), 1000u);
    EXPECT_GT(keptEntries, 900);
    EXPECT_LT(keptEntries, 1000);
}
