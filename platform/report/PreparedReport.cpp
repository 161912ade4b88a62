#include "platform/report/PreparedReport.h"

#include "platform/report/RichText.h"
#include "platform/report/Units.h"

#include <QPainter>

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

void PaintText(QPainter &painter, const TPreparedText &t)
{
    const TTextObject &o = *t.object;
    if (t.fill.isValid())
        painter.fillRect(t.rect.intersected(t.clip), t.fill);
    const TTextBlock block(o, t.text, t.rect.width());
    const double free = std::max(0.0, t.rect.height() - 2 * kTextGapY - block.HeightMm());
    const double offset = o.vAlign == TVAlign::Top      ? 0
                          : o.vAlign == TVAlign::Center ? free / 2
                                                        : free;
    block.Draw(painter, t.rect.topLeft() + QPointF(kTextGapX, kTextGapY + offset), t.clip);
    PaintFrame(painter, o.frame, t.rect);
}

void PaintPicture(QPainter &painter, const TPreparedPicture &p)
{
    const TPictureObject &o = *p.object;
    if (!p.image.isNull()) {
        QRectF target = p.rect;
        if (o.keepAspectRatio) {
            QSizeF size = QSizeF(p.image.size());
            size.scale(p.rect.size(), Qt::KeepAspectRatio);
            target.setSize(size);
            if (o.center)
                target.moveCenter(p.rect.center());
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, p.image);
    }
    PaintFrame(painter, o.frame, p.rect);
}

} // namespace

void PaintPage(QPainter &painter, const TPreparedPage &page)
{
    for (const TPreparedItem &item : page.items) {
        painter.save();
        std::visit(
            [&painter](const auto &i) {
                painter.setClipRect(i.clip, Qt::IntersectClip);
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, TPreparedText>)
                    PaintText(painter, i);
                else
                    PaintPicture(painter, i);
            },
            item);
        painter.restore();
    }
}

} // namespace report
