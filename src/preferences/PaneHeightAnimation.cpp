#include "preferences/PaneHeightAnimation.h"

PaneHeightAnimation::Tick PaneHeightAnimation::tick(int height)
{
    const bool stalled = m_previous == height;
    if (stalled || (height >= m_target - StepPixels && height <= m_target + StepPixels)) {
        m_previous.reset();
        return { m_target, true };
    }
    m_previous = height;
    int next = height;
    if (next > m_target)
        next -= StepPixels;
    if (next < m_target)
        next += StepPixels;
    return { next, false };
}
