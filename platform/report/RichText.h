#pragma once

#include "platform/report/Template.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace report {

// Distance between a text object's edges and its text, in millimetres
// (two and one pixels at 96 dpi, as the platform's text objects keep).
inline constexpr double kTextGapX = 2 * 25.4 / 96;
inline constexpr double kTextGapY = 1 * 25.4 / 96;

// A stretch of text with one look, from the HTML-like tags of a text.
struct TTextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int script = 0; // -1 subscript, 1 superscript
    QColor color;   // invalid: the object's colour
};

// Splits a text at the tags <b> <i> <u> <s> <sub> <sup> and
// <font color="..."> with their closing tags (any case), and reads the
// entities &lt; &gt; &amp; &quot; &nbsp;. Anything else that looks like a
// tag prints as it is written, and so do blanks: "15:</b>  x" keeps both.
std::vector<TTextRun> ParseTags(const QString &text);

// The text a reader sees: tags removed when they are allowed.
QString VisibleText(const QString &text, bool allowHtml);

// One line of laid-out text: its top and bottom in millimetres from the
// top of the text.
struct TLineSpan
{
    double top;
    double bottom;
};

// How a text object's lines break and align: design metrics, its wrap
// and its alignment.
QTextOption TextOptionFor(const TTextObject &object);

// A text object's printed text laid out at the object's width, on the
// layout device (see Units.h): one QTextLayout per paragraph, stacked, the
// way a QTextDocument built from the runs lays them out (the same lines,
// heights and drawing, at a fraction of the cost).
class TTextBlock
{
public:
    TTextBlock(const TTextObject &object, const QString &text, double objectWidthMm);
    TTextBlock(const TTextBlock &) = delete;
    TTextBlock &operator=(const TTextBlock &) = delete;

    // The Lines() of the block the text would make, found without laying
    // it out when they are certain: one paragraph of plain characters in
    // faces that need no shaping (see NeedsNoShaping), each face with a
    // character that is not a blank, that does not wrap or is clearly
    // narrower than the line, is one line as high as a line of its faces.
    // Nothing when only the layout can tell.
    static std::optional<std::vector<TLineSpan>>
    QuickLines(const TTextObject &object, const QString &text, double objectWidthMm);

    double HeightMm() const; // of the text alone, without the gaps
    // What the lines take, from the text's top left, in millimetres (a line
    // that does not wrap may reach past the width).
    QRectF BoundsMm() const;
    std::vector<TLineSpan> Lines() const;
    // With the painter in millimetres: draws the text with its top left
    // corner at origin, painting only inside clip (page millimetres).
    void Draw(QPainter &painter, QPointF origin, const QRectF &clip) const;

private:
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs; // each at its position
    double m_height = 0;                                    // layout pixels
};

} // namespace report
