#include "platform/Timer.h"

#include <algorithm>

namespace platform {

Timer::Timer(QObject *parent, int periodMs, int mode)
    : QObject(parent)
    , m_period(std::max(0, periodMs))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
    setMode(mode);
}

void Timer::setPeriod(int ms)
{
    m_period = std::max(0, ms);
    if (m_timer.isActive())
        restart();
}

void Timer::setMode(int mode)
{
    if (mode != Off && mode != Single && mode != Multiple)
        return;
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_mode == Off)
        m_timer.stop();
    else
        restart();
}

void Timer::setAction(std::function<void()> action)
{
    m_action = std::move(action);
}

void Timer::fire()
{
    if (m_mode == Single)
        setMode(Off);
    if (m_action)
        m_action();
    emit action();
}

void Timer::restart()
{
    m_timer.setSingleShot(m_mode == Single);
    m_timer.start(m_period);
}

} // namespace platform
