// The engine's text layout against the QTextDocument layout that defines
// it: the same lines, heights and pixels for every look, alignment, width
// and kind of text the templates can give.
#include "DocumentTextBlock.h"
#include "platform/report/Fonts.h"
#include "platform/report/RichText.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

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
