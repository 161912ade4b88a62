/*
 * Turns prepared pages into paint and into plain text. PaintPage takes a page's items in their
 * order, so a later object covers an earlier one, and hands each to PaintText or PaintPicture by
 * its variant type. Both clip where needed, paint the background or the image, and draw the frame
 * last, on top. All coordinates are page millimetres, so the caller must have scaled the painter.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/RichText.h"
#include "platform/report/Units.h"

#include <QPainter>
#include <optional>

namespace report {

QString TPreparedPage::Text() const
{
    QStringList lines;
    for (const TPreparedItem &item : items)
        if (const auto *t = std::get_if<TPreparedText>(&item))
            lines << VisibleText(t->text, t->object->allowHtml);
    return lines.join(u'\n');
}

QPageLayout TPreparedPage::PageLayout() const
{
    const TPageSpec &pageSpec = source->page;
    return QPageLayout(pageSpec.pageSize, pageSpec.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

namespace {

void PaintFrame(QPainter &painter, const TFrameSpec &frame, const QRectF &r)
{
    if (!frame.Any() || frame.width <= 0)
        return;
    QPen pen(frame.color);
    pen.setWidthF(frame.width);
    // Each line runs half a pen past its ends, which closes the corners where two sides meet.
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    if (frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
}

// A clip costs a graphics state of its own in a PDF, so an object is
// clipped to the part it shows only when something of it could cross that
// part's edges: a frame (half its pen lies outside), a split, a text that
// does not fit.
void PaintText(QPainter &painter, const TPreparedText &t)
{
    const TTextObject &o = *t.object;
    // Keeps a fresh layout alive for as long as block refers to it.
    std::optional<TTextBlock> laidOut;
    const TTextBlock &block = t.block ? *t.block : laidOut.emplace(o, t.text, t.rect.width());
    // Height left over for the vertical alignment: 20 mm between the gaps and a block of 14 mm
    // leave 6, so centred text starts 3 mm lower. A text taller than its object gets 0 and starts
    // at the top whatever its alignment.
    const double free = std::max(0.0, t.rect.height() - 2 * kTextGapY - block.HeightMm());
    const double offset = o.vAlign == TVAlign::Top      ? 0
                          : o.vAlign == TVAlign::Center ? free / 2
                                                        : free;
    const QPointF origin = t.rect.topLeft() + QPointF(kTextGapX, kTextGapY + offset);
    const bool clipped = o.frame.Any() || !t.clip.contains(block.BoundsMm().translated(origin));
    if (clipped) {
        painter.save();
        painter.setClipRect(t.clip, Qt::IntersectClip);
    }
    if (t.fill.isValid())
        painter.fillRect(t.rect.intersected(t.clip), t.fill);
    block.Draw(painter, origin, t.clip);
    PaintFrame(painter, o.frame, t.rect);
    if (clipped)
        painter.restore();
}

void PaintPicture(QPainter &painter, const TPreparedPicture &p)
{
    const TPictureObject &o = *p.object;
    const bool clipped = o.frame.Any() || p.clip != p.rect;
    if (clipped) {
        painter.save();
        painter.setClipRect(p.clip, Qt::IntersectClip);
    }
    if (!p.image.isNull()) {
        QRectF target = p.rect;
        if (o.keepAspectRatio) {
            // An image of 200 x 100 pixels in a rect of 40 x 40 mm becomes 40 x 20 mm. It stays at
            // the top left unless centring moves it down 10 mm.
            QSizeF size = QSizeF(p.image.size());
            size.scale(p.rect.size(), Qt::KeepAspectRatio);
            target.setSize(size);
            if (o.center)
                target.moveCenter(p.rect.center());
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, p.image);
        painter.restore();
    }
    PaintFrame(painter, o.frame, p.rect);
    if (clipped)
        painter.restore();
}

} // namespace

void PaintPage(QPainter &painter, const TPreparedPage &page)
{
    for (const TPreparedItem &item : page.items) {
        if (const auto *t = std::get_if<TPreparedText>(&item))
            PaintText(painter, *t);
        else
            PaintPicture(painter, std::get<TPreparedPicture>(item));
    }
}

} // namespace report
