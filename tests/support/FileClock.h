#pragma once

#include "support/WaitUntil.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>
#include <time.h>

// A path's status-change time, as the file system stamped it.
inline timespec changeTime(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ctim;
}

// Waits until the clock the kernel stamps files by has passed each of `stamped`'s status-change time, so
// that anything changed from now on is stamped later. The coarse clock is read: a stamp may be finer than it
// (multigrain timestamps) and so lie ahead of it for up to one of its ticks, and code under test reads the
// coarse clock too.
inline bool waitForFileClockPast(const QStringList &stamped, int timeoutMs = 5000)
{
    const auto later = [](const timespec &a, const timespec &b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    return waitUntil(
        [&] {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return std::all_of(
                stamped.begin(), stamped.end(), [&](const QString &path) { return later(now, changeTime(path)); });
        },
        timeoutMs);
}
