// The error report template as it is laid out, and the checks that make a
// faulty template fail at load.
#include "platform/report/ReportError.h"
#include "platform/report/Template.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// The template is parsed on the first call and kept for the whole run, so the tests share one
// object and read it as const. If loading throws, the static stays unset and the next call tries
// again, so each test that asks for it reports the failure itself.
const TReportTemplate &ErrorTemplate()
{
    static const TReportTemplate t = LoadTemplate(QStringLiteral(":/reports/RptErrores.xml"));
    return t;
}

// Finds a text object by its exact template text, with the bracketed expressions still unexpanded.
// Objects of another kind are passed over because get_if gives null for them. The first match
// wins, and the result points into the band, so it lasts only as long as the band does; null means
// no such text.
const TTextObject *TextWith(const TBand &band, const QString &text)
{
    for (const TReportObject &o : band.objects)
        if (const auto *t = std::get_if<TTextObject>(&o); t && t->text == text)
            return t;
    return nullptr;
}

// The expected look of one text object. The text serves as the lookup key as well as the trace
// label, so it must be unique within the band for a row to reach its object.
struct TextRow
{
    const char *text;
    double left, top, width, height, size;
    bool bold;
    TStretchMode stretch;
    TShiftMode shift;
    TVAlign vAlign;
};

// Rows are found by text, so their order is free and objects without a row go unnoticed; the
// callers assert the object count for that reason. A missing text ends this function at once,
// leaving later rows unchecked, while the calling test goes on.
void ExpectRows(const TBand &band, std::initializer_list<TextRow> rows)
{
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.text);
        const TTextObject *t = TextWith(band, QString::fromUtf8(row.text));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rect, QRectF(row.left, row.top, row.width, row.height));
        EXPECT_EQ(t->font.family, QStringLiteral("Arial"));
        EXPECT_EQ(t->font.size, row.size);
        EXPECT_EQ(t->font.bold, row.bold);
        EXPECT_EQ(t->stretch, row.stretch);
        EXPECT_EQ(t->shift, row.shift);
        EXPECT_EQ(t->vAlign, row.vAlign);
    }
}

} // namespace

TEST(ErrorReportTemplate, PageIsLetterPortraitWithTenMillimetreMargins)
{
    const TReportTemplate &t = ErrorTemplate();
    EXPECT_EQ(t.name, QStringLiteral("RptErrores"));
    EXPECT_EQ(t.title, QStringLiteral("Reporte de Errores"));
    EXPECT_EQ(t.page.pageSize.id(), QPageSize::Letter);
    // Letter is 8.5 by 11 inches: 8.5 * 25.4 = 215.9 and 11 * 25.4 = 279.4. The tolerance absorbs
    // rounding in the conversion.
    EXPECT_NEAR(t.page.SizeMm().width(), 215.9, 1e-9);
    EXPECT_NEAR(t.page.SizeMm().height(), 279.4, 1e-9);
    EXPECT_EQ(t.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(t.page.margins, QMarginsF(10, 10, 10, 10));
    // The width left between the side margins: 215.9 - 10 - 10 = 195.9.
    EXPECT_NEAR(t.BandWidth(), 195.9, 1e-9);
}

TEST(ErrorReportTemplate, HeaderHoldsLogoCompanyTitleAndPageFacts)
{
    const TBand &h = *ErrorTemplate().pageHeader;
    EXPECT_EQ(h.height, 25);
    EXPECT_TRUE(h.stretch);
    // One picture and the seven texts listed below. The count has to hold before front() is read.
    ASSERT_EQ(h.objects.size(), 8u);
    // The logo must come first in the template. Were it another kind of object, std::get would
    // throw and fail the test.
    const auto &logo = std::get<TPictureObject>(h.objects.front());
    EXPECT_EQ(logo.rect, QRectF(0, 0, 40, 25));
    EXPECT_EQ(logo.alias, QStringLiteral("QryGnEmpre"));
    EXPECT_EQ(logo.field, QStringLiteral("BMP_REPO"));
    EXPECT_TRUE(logo.center);
    EXPECT_FALSE(logo.transparent);
    using S = TStretchMode;
    using H = TShiftMode;
    using V = TVAlign;
    // The title line ends at 11.97 + 4 = 15.97, exactly where the definition line starts, so the
    // two stack without a gap; moving one means moving the other.
    ExpectRows(h, {
                      {"[QryGnEmpre.\"NOM_EMPR\"]", 40, 3, 120, 5, 10, true, S::MaxHeight, H::Never,
                       V::Top},
                      {"NIT: [QryGnEmpre.\"NIT_EMPR\"]", 110, 8, 50, 4, 8, true, S::None,
                       H::WhenOverlapped, V::Top},
                      {"[gStTituloReporte]", 40, 11.97, 120, 4, 8, true, S::MaxHeight,
                       H::WhenOverlapped, V::Top},
                      {"[gStRptDefinicion]", 40, 15.97, 120, 4, 8, true, S::MaxHeight,
                       H::WhenOverlapped, V::Top},
                      {"Página: [PAGE#]", 170, 8, 26, 4, 6, true, S::None, H::Never, V::Center},
                      {"Fecha: [DATE]", 170, 12, 26, 4, 6, true, S::None, H::Never, V::Center},
                      {"Hora: [TIME]", 170, 16, 26, 4, 6, true, S::None, H::Never, V::Center},
                  });
}

TEST(ErrorReportTemplate, FooterHoldsProgramUserAndOurOwnLines)
{
    const TBand &f = *ErrorTemplate().pageFooter;
    EXPECT_EQ(f.height, 4);
    // Two texts are checked by their rows and two by position, so the count guards the indexes 2
    // and 3 used below.
    ASSERT_EQ(f.objects.size(), 4u);
    using S = TStretchMode;
    using H = TShiftMode;
    using V = TVAlign;
    ExpectRows(f, {
                      {"Talvex: [gStNomProg]", 0, 0, 40, 4, 8, false, S::None, H::Never, V::Top},
                      {"Usuario: [gStCodUsua]", 60, 0, 50, 4, 8, false, S::None, H::Never, V::Top},
                  });
    // TextRow has no horizontal alignment, so this is checked apart from the rows.
    EXPECT_EQ(TextWith(f, QStringLiteral("Talvex: [gStNomProg]"))->hAlign, THAlign::Right);
    // These two are reached by their place in the template, not by their text, so reordering the
    // footer breaks the checks even when the printed page stays the same. Their boxes follow on
    // from the user's: 60 + 50 = 110, then 110 + 50 = 160.
    const auto &product = std::get<TTextObject>(f.objects[2]);
    const auto &maker = std::get<TTextObject>(f.objects[3]);
    EXPECT_EQ(product.rect, QRectF(110, 0, 50, 4));
    EXPECT_FALSE(product.font.italic);
    EXPECT_EQ(maker.rect, QRectF(160, 0, 36, 4));
    EXPECT_TRUE(maker.font.italic);
    EXPECT_EQ(maker.font.size, 8);
}

TEST(ErrorReportTemplate, TwoDataBandsPrintTheErrorTextsShadingOddLines)
{
    const TReportTemplate &t = ErrorTemplate();
    ASSERT_EQ(t.dataBands.size(), 2u);
    // In template order. The alias names the band's data set and also appears inside the band's
    // text, so the first band must hold [CdsRptErrores."TXT_ERRO"].
    const char *aliases[] = {"CdsRptErrores", "QryGnDloge"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(aliases[i]);
        const TBand &b = t.dataBands[i];
        EXPECT_EQ(b.alias, QString::fromUtf8(aliases[i]));
        EXPECT_EQ(b.height, 5);
        EXPECT_TRUE(b.stretch);
        EXPECT_TRUE(b.allowSplit);
        ASSERT_EQ(b.objects.size(), 1u);
        const auto &text = std::get<TTextObject>(b.objects.front());
        EXPECT_EQ(text.text, QStringLiteral("[%1.\"TXT_ERRO\"]").arg(aliases[i]));
        // As wide as the band between the margins, 195.9.
        EXPECT_EQ(text.rect, QRectF(0, 0, 195.9, 5));
        EXPECT_EQ(text.stretch, TStretchMode::ActualHeight);
        EXPECT_TRUE(text.allowHtml);
        ASSERT_TRUE(text.highlight.has_value());
        EXPECT_EQ(text.highlight->condition.Text(), QStringLiteral("(<LINE> MOD 2)<>0"));
        EXPECT_EQ(text.highlight->background, QColor(233, 233, 233));
        // The object has no fill of its own, so the grey can come only from the highlight.
        EXPECT_FALSE(text.fill.isValid());
    }
}

TEST(ErrorReportTemplate, VariablesAndPreviewSettings)
{
    const TReportTemplate &t = ErrorTemplate();
    // Compared by position, so the order in the template counts, and the space that opens each
    // category name is part of the name.
    const std::vector<std::pair<QString, QString>> expected = {
        {" Globales", "gStCodUsua"},       {" Globales", "gStDateFormat"},
        {" Globales", "gStNomProg"},       {" Globales", "gStRptDefinicion"},
        {" Globales", "gStTituloReporte"}, {" Reporte", "gSmCodEmpr"}};
    ASSERT_EQ(t.variables.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.variables[i].category, expected[i].first);
        EXPECT_EQ(t.variables[i].name, expected[i].second);
    }
    EXPECT_EQ(t.preview.zoomPercent, 100);
    EXPECT_FALSE(t.preview.allowEdit);
    EXPECT_EQ(t.preview.buttons,
              QStringList({"print", "load", "save", "export", "zoom", "find", "outline",
                           "pageSetup", "tools", "edit", "navigator", "exportQuick"}));
}

// A small valid template, with one piece replaced per case.
static QByteArray Template(const QString &page, const QString &band)
{
    // The XML declaration must be the very first characters, hence no line break after the raw
    // string opens. Both pieces go in through one arg call, so a %1 or %2 inside a piece would not
    // be replaced again. gStTitulo is the one variable declared, which lets the valid band use it
    // and makes gStOtro unknown.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Prueba">
  %1
  <variables><variable name="gStTitulo"/></variables>
  %2
</report>
)")
        .arg(page, band)
        .toUtf8();
}

TEST(TemplateLoading, RefusesFaultsWithSourceLineAndReason)
{
    const QString page = QStringLiteral(R"(<page paper="A4"/>)");
    const QString band = QStringLiteral(
        R"(<masterData name="B" height="5" dataSet="D"><text name="T" left="0" top="0" width="10" height="5">[gStTitulo]</text></masterData>)");
    // One faulty template: the two pieces to put in and a fragment the error message must contain.
    struct Case
    {
        const char *name;
        QString page;
        QString band;
        const char *reason;
    };
    // Each case keeps one valid piece and spoils the other, or adds to it. Decimals take a point,
    // so 5,5 is refused. &lt;LINE&gt; is escaped for XML, and the message shows it decoded. A4 is
    // 210 mm wide, so margins of 110 + 100 leave exactly 0, which is already refused. Names must
    // differ between bands of different kinds too, as the two called B show.
    const Case cases[] = {
        {"unknown element", page, band + "<group/>", "elemento desconocido <group>"},
        {"misspelt attribute", page, R"(<masterData name="B" heigth="5" dataSet="D"/>)",
         "atributo desconocido \"heigth\""},
        {"bad number", page, R"(<masterData name="B" height="5,5" dataSet="D"/>)",
         "\"5,5\" no es un número"},
        {"negative size", page, R"(<masterData name="B" height="-1" dataSet="D"/>)",
         "no puede ser negativo"},
        {"bad choice", page,
         R"(<pageHeader name="H" height="5"><text name="T" left="0" top="0" width="10" height="5" hAlign="middle">x</text></pageHeader>)",
         "admite left, center, right, justify"},
        {"unknown variable", page,
         R"(<pageHeader name="H" height="5"><text name="T" left="0" top="0" width="10" height="5">[gStOtro]</text></pageHeader>)",
         "T: Expresión desconocida [gStOtro]"},
        {"bad condition", page,
         R"(<masterData name="B" height="5" dataSet="D"><text name="T" left="0" top="0" width="10" height="5" highlightCondition="&lt;LINE&gt; MOD" highlightColor="0">x</text></masterData>)",
         "T: Condición \"<LINE> MOD\" no válida"},
        {"highlight outside data", page,
         R"(<pageHeader name="H" height="5"><text name="T" left="0" top="0" width="10" height="5" highlightCondition="1" highlightColor="0">x</text></pageHeader>)",
         "solo puede ir en una banda de datos"},
        {"bad colour", page,
         R"(<pageHeader name="H" height="5"><text name="T" left="0" top="0" width="10" height="5" fill="gris">x</text></pageHeader>)",
         "\"gris\" no es un color"},
        {"duplicate name", page,
         R"(<pageHeader name="B" height="5"/><masterData name="B" height="5" dataSet="D"/>)",
         "el nombre B está repetido"},
        {"missing page", "", band, "falta el elemento <page>"},
        {"unknown paper", R"(<page paper="carta"/>)", band, "admite letter, legal"},
        {"margins fill the page", R"(<page paper="A4" marginLeft="110" marginRight="100"/>)", band,
         "los márgenes no dejan espacio"},
        {"unknown preview button", page + R"(<preview buttons="print fly"/>)", band,
         "botón de vista previa desconocido \"fly\""},
        {"malformed XML", page, "<masterData name=\"B\"", "línea"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseTemplate(Template(c.page, c.band), QStringLiteral("prueba.xml"));
            // Reached only when the faulty template loads. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const EReportError &e) {
            // The message opens with the name given to ParseTemplate and then the line, so a user
            // can find the fault in the source.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("prueba.xml, línea "))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
    }
}

TEST(TemplateLoading, AcceptsCustomPaperLandscapeAndBgrOrHexColours)
{
    const TReportTemplate t = ParseTemplate(
        Template(
            R"(<page width="100" height="150" orientation="landscape" marginLeft="5"/>)",
            R"(<pageHeader name="H" height="5"><text name="T" left="0" top="0" width="10" height="5" fill="255" frame="left bottom" frameColor="#00ff00">x</text></pageHeader>)"),
        QStringLiteral("prueba.xml"));
    // Landscape swaps the paper's sides: 100 by 150 is laid out as 150 by 100.
    EXPECT_EQ(t.page.SizeMm(), QSizeF(150, 100));
    // Only the left margin is given, 5; the right one falls back to 10, leaving 135.
    EXPECT_NEAR(t.BandWidth(), 150 - 5 - 10, 1e-9);
    const auto &text = std::get<TTextObject>(t.pageHeader->objects.front());
    EXPECT_EQ(text.fill, QColor(255, 0, 0)); // 255 is red with blue in the high byte
    EXPECT_TRUE(text.frame.left && text.frame.bottom && !text.frame.top && !text.frame.right);
    EXPECT_EQ(text.frame.color, QColor(0, 255, 0));
}

TEST(TemplateLoading, MissingFileIsAnError)
{
    try {
        LoadTemplate(QStringLiteral("/nonexistent/RptNada.xml"));
        ADD_FAILURE() << "loaded";
    } catch (const EReportError &e) {
        // Only the start is compared, so whatever follows the path in the message is free to vary.
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("No se pudo abrir la plantilla /nonexistent/RptNada.xml")));
    }
}
