// The engine's text layout against the QTextDocument layout that defines
// it: the same lines, heights and pixels for every look, alignment, width
// and kind of text the templates can give.
#include "DocumentTextBlock.h"
#include "platform/report/Fonts.h"
#include "platform/report/RichText.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

int Px(double mm)
{
    return int(mm * 300 / 25.4);
}

// Both drawn at 300 dpi on white, clipped to clip (millimetres).
template <class Block> QImage Drawn(const Block &block, const QRectF &clip)
{
    QImage image(Px(60), Px(40), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(300 / 25.4, 300 / 25.4);
    block.Draw(painter, QPointF(1, 1), clip);
    return image;
}

} // namespace

TEST(ReportTextBlock, LaysOutAndDrawsAsTheTextDocument)
{
    ASSERT_TRUE(report::EnsureReportFonts());
    const char *texts[] = {
        "",
        "x",
        "<b>15:</b>  La tabla NM_PREPA no respondió a tiempo y el proceso siguió con la siguiente",
        "uno\ndos\n\ntres\n",
        "\n",
        "<b>negrita\n\nsigue</b>\n\nnormal",
        "<i>cursiva</i> <u>subrayado</u> <s>tachado</s> H<sub>2</sub>O<sup>+</sup>\n<sub>\n</sub>x",
        "<font color=\"#ff0000\">rojo</font> a < b &amp; c &gt; d&nbsp;e",
        "columna\tcon\ttabuladores\r\notra línea\rfin",
        "unapalabramuylargaquenocabeenningunalineadelobjetoyhayquepartirlaporcualquierparte",
        "línea\u2028separada\u2029párrafo aparte",
        "palabras    con     muchos   blancos entre ellas para justificar el texto de la línea",
    };
    struct Look
    {
        const char *family;
        double size;
        bool bold, italic;
        report::THAlign align;
        bool wrap, html;
        double width;
    };
    const Look looks[] = {
        {"Arial", 10, false, false, report::THAlign::Left, true, true, 50},
        {"Arial", 8, true, false, report::THAlign::Right, true, true, 30},
        {"Arial", 6, false, true, report::THAlign::Center, true, false, 20},
        {"Times New Roman", 10, false, false, report::THAlign::Justify, true, true, 40},
        {"Courier New", 9, true, true, report::THAlign::Left, false, true, 25},
        {"Arial", 10, false, false, report::THAlign::Right, false, true, 195.9},
    };
    for (const Look &look : looks) {
        report::TTextObject object;
        object.font.family = QString::fromLatin1(look.family);
        object.font.size = look.size;
        object.font.bold = look.bold;
        object.font.italic = look.italic;
        object.hAlign = look.align;
        object.wordWrap = look.wrap;
        object.allowHtml = look.html;
        for (const char *text : texts) {
            SCOPED_TRACE(testing::Message()
                         << look.family << " " << look.size << " " << int(look.align) << " "
                         << look.width << ": " << text);
            const QString t = QString::fromUtf8(text);
            const report::TTextBlock fast(object, t, look.width);
            const reporttest::TDocumentTextBlock reference(object, t, look.width);
            EXPECT_EQ(fast.HeightMm(), reference.HeightMm());
            const auto lines = fast.Lines();
            const auto expected = reference.Lines();
            ASSERT_EQ(lines.size(), expected.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].top, expected[i].top) << i;
                EXPECT_EQ(lines[i].bottom, expected[i].bottom) << i;
            }
            // Whole, and clipped through the second line as at a page break.
            const QRectF whole(0, 0, 60, 40);
            EXPECT_EQ(Drawn(fast, whole), Drawn(reference, whole));
            if (lines.size() > 1) {
                const QRectF cut(0, 1 + lines[1].top, 60, 3);
                EXPECT_EQ(Drawn(fast, cut), Drawn(reference, cut));
            }
        }
    }
}

namespace {

// Every glyph of a layout at its place, in reading order, and the lines.
struct Glyphs
{
    std::vector<std::tuple<double, double, quint32>> glyphs; // y, x, index
    std::vector<QRectF> lines;
    bool operator==(const Glyphs &) const = default;
};

Glyphs LaidOut(const QFont &font, const QString &text, double width, Qt::Alignment align)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(1200 / 0.0254));
    device.setDotsPerMeterY(qRound(1200 / 0.0254));
    QTextLayout layout(text, font, &device);
    QTextOption option(align);
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // A bold stretch in the middle, as the code of an error entry.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    layout.setFormats({{5, 12, bold}});
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    Glyphs out;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            out.glyphs.emplace_back(positions[i].y(), positions[i].x(), indexes[i]);
    }
    // Runs come grouped by face, in no fixed order.
    std::sort(out.glyphs.begin(), out.glyphs.end());
    for (int i = 0; i < layout.lineCount(); ++i)
        out.lines.push_back(layout.lineAt(i).naturalTextRect());
    return out;
}

} // namespace

// Texts of plain characters skip shaping in the faces where it changes
// nothing: the Liberation faces the reports print with must be such faces
// (or printing slows down), and for each face that is, every plain
// character comes out as shaped, in every alignment, broken or not.
TEST(ReportTextBlock, SkippingShapingChangesNoGlyph)
{
    ASSERT_TRUE(report::EnsureReportFonts());
    QString plain;
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if (report::IsPlainLatin1(QStringView(&c, 1)))
            plain += QChar(c);
    const QString texts[] = {
        plain,
        QStringLiteral("15:  Error al generar la tabla NM_PREPA de la compañía 1, año 2024: "
                       "«¿no respondió?» ¡fin!  ÀÉÎÕÜ ÿ ß æ ø ð þ ¼ ½ ¾ © ® ° ±"),
        QStringLiteral("fi fl ffi ff Th AV To Wa Yo LT -- ... ''  \"\" `` ,, <= >= != =="),
    };
    EXPECT_FALSE(report::IsPlainLatin1(u"a\u00ADb"));
    EXPECT_FALSE(report::IsPlainLatin1(u"tab\there"));
    EXPECT_FALSE(report::IsPlainLatin1(u"n\u0303"));
    for (const char *family : {"Arial", "Courier New", "Times New Roman"}) {
        for (int style = 0; style < 4; ++style) {
            report::TFontSpec spec;
            spec.family = QString::fromLatin1(family);
            spec.size = style % 2 ? 6.5 : 10;
            spec.bold = style & 1;
            spec.italic = style & 2;
            const QFont shaped = report::MakeFont(spec);
            SCOPED_TRACE(testing::Message() << family << " " << style);
            const bool skips = report::NeedsNoShaping(shaped);
            // Liberation Serif has language forms (locl) and is shaped.
            EXPECT_EQ(skips, std::string(family) != "Times New Roman");
            if (!skips)
                continue;
            QFont unshaped = shaped;
            unshaped.setStyleStrategy(
                QFont::StyleStrategy(shaped.styleStrategy() | QFont::PreferNoShaping));
            for (const QString &text : texts)
                for (const Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignJustify})
                    for (const double width : {1e6, 2000.0, 700.0})
                        EXPECT_TRUE(LaidOut(shaped, text, width, align) ==
                                    LaidOut(unshaped, text, width, align))
                            << int(align) << " " << width << ": " << text.toStdString();
        }
    }
}

// The lines a text is known to make without laying it out are the lines
// its layout makes, to the bit; and the entries of the error report, one
// line each, are known without a layout. Every prefix of a long text is
// tried at a width it fills, so that texts just short of and just past
// the line's end are both asked.
TEST(ReportTextBlock, QuickLinesAreTheLinesOfTheLayout)
{
    ASSERT_TRUE(report::EnsureReportFonts());
    const QString words = QStringLiteral(
        "<b>15:</b>  Error al generar la tabla NM_PREPA de la compañía 1, año 2024, secuencial "
        "42: el servidor no respondió «¿a tiempo?» y el proceso siguió con la siguiente tabla");
    const QString texts[] = {
        QStringLiteral("x"),
        QStringLiteral("<b>N:</b> "),
        QStringLiteral("   "),
        QStringLiteral("<i>cursiva</i> <b>negrita</b> <u>sub</u><s>rayada</s> &nbsp;fin"),
        QStringLiteral("uno\ndos"),
        QStringLiteral("tab\tuladores"),
        QStringLiteral("H<sub>2</sub>O"),
        QStringLiteral("€ 12"),
        QStringLiteral("unapalabramuylargaquenocabeenningunalineadelobjetoyhayquepartirla"),
    };
    struct Look
    {
        const char *family;
        double size;
        bool bold, italic, underline, wrap, html;
    };
    const Look looks[] = {
        {"Arial", 10, false, false, false, true, true},
        {"Arial", 8, true, false, false, true, true},
        {"Arial", 6, false, true, true, true, false},
        {"Courier New", 9, true, true, false, true, true},
        {"Courier New", 9, false, false, false, false, true},
        {"Times New Roman", 10, false, false, false, true, true},
    };
    int known = 0;
    for (const Look &look : looks) {
        report::TTextObject object;
        object.font.family = QString::fromLatin1(look.family);
        object.font.size = look.size;
        object.font.bold = look.bold;
        object.font.italic = look.italic;
        object.font.underline = look.underline;
        object.wordWrap = look.wrap;
        object.allowHtml = look.html;
        auto check = [&](const QString &text, double width) {
            SCOPED_TRACE(testing::Message() << look.family << " " << look.size << " " << width
                                            << ": " << text.toStdString());
            const auto quick = report::TTextBlock::QuickLines(object, text, width);
            if (!quick)
                return;
            ++known;
            const auto lines = report::TTextBlock(object, text, width).Lines();
            ASSERT_EQ(quick->size(), lines.size());
            EXPECT_EQ(quick->front().top, lines.front().top);
            EXPECT_EQ(quick->front().bottom, lines.front().bottom);
        };
        for (const QString &text : texts)
            for (const double width : {8.0, 40.0, 195.9})
                check(text, width);
        for (qsizetype n = 1; n <= words.size(); n += 3)
            check(words.left(n), 60);
    }
    EXPECT_GT(known, 100);
    // An entry of the error report at the width it prints.
    report::TTextObject entry;
    entry.allowHtml = true;
    EXPECT_TRUE(report::TTextBlock::QuickLines(
        entry,
        QStringLiteral("<b>9999:</b>  Error al generar la tabla NM_PREPA de la compañía 1, "
                       "año 2024, secuencial 96: el servidor no respondió"),
        195.9));
}
