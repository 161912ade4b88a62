#include "platform/ui/ProgressBar.h"

#include <algorithm>

namespace ui {

TProgressBar::TProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
    Apply();
}

void TProgressBar::SetMin(int min)
{
    m_min = min;
    SetPosition(m_position);
}

void TProgressBar::SetMax(int max)
{
    m_max = max;
    SetPosition(m_position);
}

void TProgressBar::SetPosition(int position)
{
    m_position = std::clamp(position, m_min, std::max(m_min, m_max));
    Apply();
}

// QProgressBar ignores values outside its range and turns an empty range into
// a busy indicator; it is only ever given a clamped value and a real range.
void TProgressBar::Apply()
{
    if (m_max > m_min) {
        setRange(m_min, m_max);
        setValue(m_position);
    } else {
        setRange(m_min, m_min + 1);
        setValue(m_min);
    }
}

} // namespace ui
