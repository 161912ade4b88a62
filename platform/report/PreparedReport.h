#pragma once

#include "platform/report/Template.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace report {

class TTextBlock;

// The pages of a prepared report, held in memory as what each object
// prints and where; texts are laid out again when a page is painted, which
// keeps a prepared page small, but for texts repeated from page to page. Positions are millimetres
// from the page's top left corner.

// A text object on a page. A text split across pages appears on each with
// the same rect, which reaches past the page, and the clip of its part.
struct TPreparedText
{
    const TTextObject *object; // its look; the page keeps the template alive
    QRectF rect;               // where the whole object stands
    QRectF clip;               // the part printed on this page
    QString text;              // the printed text, tags included
    QColor fill;               // background after highlighting; invalid: none
    // The text laid out, when the preparation kept it (a text repeated
    // from page to page); none: laid out again when painted.
    std::shared_ptr<const TTextBlock> block;
};

struct TPreparedPicture
{
    const TPictureObject *object;
    QRectF rect;
    QRectF clip;
    QImage image; // null: nothing to draw
};

using TPreparedItem = std::variant<TPreparedText, TPreparedPicture>;

struct TPreparedPage
{
    std::shared_ptr<const TReportTemplate> source;
    int number = 1; // as [PAGE#] printed it
    std::vector<TPreparedItem> items;

    QSizeF SizeMm() const { return source->page.SizeMm(); }
    // The paper and orientation, without margins: pages paint their own.
    QPageLayout PageLayout() const;
    // The texts a reader sees, one object per line, in the order they
    // were placed (header, footer, then the data).
    QString Text() const;
};

using TPreparedPages = std::vector<TPreparedPage>;

// Paints a page with the painter's unit being one millimetre and the
// page's top left corner at the origin. The page itself is not filled.
void PaintPage(QPainter &painter, const TPreparedPage &page);

} // namespace report
