#pragma once

#include <QLabel>

namespace ui {

// The platform's label: plain text that, with AutoSize (the default), takes
// the size of its text at every change. A right-justified label keeps its
// right edge and grows to the left; the others keep their left edge. An
// empty text measures as one blank, so the label keeps its line height.
class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    enum TAlignment
    {
        taLeftJustify,
        taRightJustify,
        taCenter
    };
    Q_ENUM(TAlignment)

    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
    // Hides QLabel::setText so that texts written through a TLabel (form
    // layouts included) re-size the label too.
    void setText(const QString &text) { SetCaption(text); }

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);

protected:
    void changeEvent(QEvent *event) override;

private:
    void AdjustBounds();

    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true;
};

} // namespace ui
