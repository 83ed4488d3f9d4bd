#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Watches the process it lives in: how far the peak resident size grows while it runs, and the longest
// time the event loop went without turning (a 1 ms timer should tick steadily; a long gap is a stall).
class LoopProbe : public QObject
{
    Q_OBJECT

public:
    explicit LoopProbe(QObject *parent = nullptr);

    // One line on stderr: "stats: peak_rss_growth_kib=N longest_stall_ms=M".
    void report() const;

private:
    void tick();
    static qint64 peakResidentKiB();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = -1;
    qint64 m_longestGapNs = 0;
    qint64 m_startPeakKiB = 0;
};
