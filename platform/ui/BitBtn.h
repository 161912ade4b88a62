#pragma once

#include <QPixmap>
#include <QPushButton>

namespace ui {

// The platform's push button with a glyph: a strip of NumGlyphs equal images
// side by side, the first for the normal state, the second (when present) for
// the disabled one. Glyphs carry their transparency in their alpha channel.
class TBitBtn : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TBitBtn(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);

private:
    void ApplyGlyph();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
};

} // namespace ui
