/*
 * Keeps a label's geometry in step with its text, font and alignment. The setters and font changes
 * store the new state first, then call AdjustBounds(), which measures from that state.
 */
#include "platform/ui/Label.h"

#include <QEvent>
#include <QFontMetrics>

namespace ui {

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString &caption)
{
    // Qualified, because this class's own setText() calls SetCaption() and would recurse without
    // end.
    QLabel::setText(caption);
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                     : alignment == taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignTop);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    AdjustBounds();
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(font());
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    const int newWidth = metrics.horizontalAdvance(measured);
    const QRect old = geometry();
    // With x 100, width 50 and a new width of 30, left becomes 120 and the right edge stays at
    // 150.
    const int left = m_alignment == taRightJustify ? old.x() + old.width() - newWidth : old.x();
    setGeometry(left, old.y(), newWidth, metrics.height());
}

} // namespace ui
