/*
 * Builds a QTextDocument from an object's text and answers for it in millimetres. The constructor
 * sets the page-wide options first and then inserts the runs through one cursor. HeightMm, Lines
 * and Draw read the layout of that one document, so measuring and painting share the same line
 * breaks. Inside, lengths are layout pixels; they are converted on the way in and out.
 */
#include "DocumentTextBlock.h"

#include "platform/report/Fonts.h"
#include "platform/report/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace reporttest {

using namespace report;

namespace {

// An image used only for its resolution, so text is measured at kLayoutDpi whatever the screen is.
// It is static because the document layout keeps the bare pointer.
QPaintDevice *LayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // An inch is 0.0254 m: 96 dpi, for example, would give 3779.5, rounded to 3780 dots per
        // metre.
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

} // namespace

TDocumentTextBlock::TDocumentTextBlock(const TTextObject &object, const QString &text,
                                       double objectWidthMm)
{
    m_doc.setUndoRedoEnabled(false);
    m_doc.documentLayout()->setPaintDevice(LayoutDevice());
    m_doc.setDocumentMargin(0);
    m_doc.setDefaultFont(MakeFont(object.font));
    m_doc.setDefaultTextOption(TextOptionFor(object));
    // The gap comes off both sides. Without the clamp, an object narrower than two gaps would pass
    // a negative width, which turns wrapping off.
    m_doc.setTextWidth(std::max(0.0, MmToLayout(objectWidthMm - 2 * kTextGapX)));

    QString normalized = text;
    // The pair goes first; replacing a lone \r first would make two line feeds of every \r\n.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    std::vector<TTextRun> runs;
    if (object.allowHtml) {
        runs = ParseTags(normalized);
    } else {
        runs.emplace_back();
        runs.back().text = normalized;
    }
    QTextCursor cursor(&m_doc);
    for (const TTextRun &run : runs) {
        QTextCharFormat format;
        // Object font and tags add up: a tag can switch a style on, but not off.
        format.setFontWeight(object.font.bold || run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(object.font.italic || run.italic);
        format.setFontUnderline(object.font.underline || run.underline);
        format.setFontStrikeOut(run.strikeOut);
        if (run.script != 0)
            format.setVerticalAlignment(run.script < 0 ? QTextCharFormat::AlignSubScript
                                                       : QTextCharFormat::AlignSuperScript);
        format.setForeground(run.color.isValid() ? run.color : QColor(Qt::black));
        // Only a line feed opens a new block, so a run continues the paragraph of the run before
        // it.
        const QStringList paragraphs = run.text.split(u'\n');
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(paragraphs[i], format);
        }
    }
}

double TDocumentTextBlock::HeightMm() const
{
    return LayoutToMm(m_doc.documentLayout()->documentSize().height());
}

std::vector<TLineSpan> TDocumentTextBlock::Lines() const
{
    std::vector<TLineSpan> lines;
    QAbstractTextDocumentLayout *layout = m_doc.documentLayout();
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout *textLayout = block.layout();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            // Line rectangles are relative to their block; the block's corner makes them relative
            // to the document.
            const QRectF r = textLayout->lineAt(i).rect().translated(blockRect.topLeft());
            lines.push_back({LayoutToMm(r.top()), LayoutToMm(r.bottom())});
        }
    }
    return lines;
}

void TDocumentTextBlock::Draw(QPainter &painter, QPointF origin, const QRectF &clip) const
{
    painter.save();
    painter.translate(origin);
    const double toMm = LayoutToMm(1);
    painter.scale(toMm, toMm);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    const QRectF local = clip.translated(-origin);
    // One layout pixel inside the clip: a line that only touches it, the
    // first line after a page break, is not drawn at all, so the text of a
    // split object is written on one page only.
    context.clip = QRectF(local.topLeft() / toMm, local.size() / toMm).adjusted(0, 1, 0, -1);
    m_doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace reporttest
