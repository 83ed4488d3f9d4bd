#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// A timer with a period in milliseconds and a mode: 0 off, 1 single (switches itself off after one
// run), 2 multiple. Its action runs on the event loop and may change the period or the mode.
class Timer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Single = 1, Multiple = 2 };

    explicit Timer(QObject *parent = nullptr, int periodMs = 1000, int mode = Off);

    int period() const { return m_period; }
    // A running timer starts its wait again with the new period.
    void setPeriod(int ms);
    int mode() const { return m_mode; }
    // Switching on (or to another mode) starts the wait afresh; setting the mode it has changes
    // nothing, so a running wait goes on.
    void setMode(int mode);
    bool isRunning() const { return m_timer.isActive(); }

    // Runs in addition to the action() signal.
    void setAction(std::function<void()> action);

    // Runs the action now as if the period had passed (single mode switches off first). For tests and
    // for anything that must not wait for the clock.
    void fire();

signals:
    void action();

private:
    void restart();

    QTimer m_timer;
    int m_period;
    int m_mode = Off;
    std::function<void()> m_action;
};

} // namespace platform
