#include "LoopProbe.h"

#include <QFile>
#include <cstdio>

LoopProbe::LoopProbe(QObject *parent)
    : QObject(parent)
    , m_startPeakKiB(peakResidentKiB())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &LoopProbe::tick);
    m_clock.start();
    m_timer.start();
}

void LoopProbe::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Counted from the first tick: what runs before the loop starts is start-up, not a stall.
    if (m_lastTickNs >= 0)
        m_longestGapNs = std::max(m_longestGapNs, now - m_lastTickNs);
    m_lastTickNs = now;
}

qint64 LoopProbe::peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // A /proc file has no size: read it whole rather than line by line up to atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void LoopProbe::report() const
{
    const qint64 endPeak = peakResidentKiB();
    const qint64 growth = m_startPeakKiB < 0 || endPeak < 0 ? -1 : endPeak - m_startPeakKiB;
    std::fprintf(stderr, "stats: peak_rss_growth_kib=%lld longest_stall_ms=%.1f\n", static_cast<long long>(growth),
        double(m_longestGapNs) / 1e6);
}
