#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// Watches the event loop while a test waits on it: a 10 ms beat notes the longest time between two beats,
// which is how long the loop was held up at most.
class LoopGaps
{
public:
    LoopGaps()
    {
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_beat.start(10);
        m_clock.start();
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 longestGapMs() const { return m_longest; }

private:
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
