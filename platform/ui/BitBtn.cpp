/*
 * Turns a strip of equal images into the button's icon. Both setters store their value and rebuild
 * the icon from the two stored fields, so they can be called in either order.
 */
#include "platform/ui/BitBtn.h"

#include <QIcon>
#include <algorithm>

namespace ui {

TBitBtn::TBitBtn(QWidget *parent) : QPushButton(parent) {}

void TBitBtn::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    ApplyGlyph();
}

void TBitBtn::SetNumGlyphs(int count)
{
    // At least 1, because ApplyGlyph() divides the strip's width by it.
    m_numGlyphs = std::clamp(count, 1, 4);
    ApplyGlyph();
}

// Images three and four (pressed, held down) have no counterpart in a Qt icon.
void TBitBtn::ApplyGlyph()
{
    if (m_glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int imageWidth = m_glyph.width() / m_numGlyphs;
    const QSize imageSize(imageWidth, m_glyph.height());
    QIcon icon;
    icon.addPixmap(m_glyph.copy(0, 0, imageWidth, m_glyph.height()), QIcon::Normal);
    if (m_numGlyphs >= 2)
        icon.addPixmap(m_glyph.copy(imageWidth, 0, imageWidth, m_glyph.height()), QIcon::Disabled);
    setIcon(icon);
    setIconSize(imageSize);
}

} // namespace ui
