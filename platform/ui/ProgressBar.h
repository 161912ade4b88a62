#pragma once

#include <QProgressBar>

namespace ui {

// The platform's progress bar, with the native control's rules: the position
// always lies within Min..Max (a value outside is clamped, and so is the
// current position when the range changes), and an empty range (Max not
// above Min) shows an empty bar rather than a busy indicator. No text.
class TProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
public:
    explicit TProgressBar(QWidget *parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);

private:
    void Apply();

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};

} // namespace ui
