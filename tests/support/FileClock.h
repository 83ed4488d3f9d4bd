#pragma once

#include "support/WaitUntil.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>

// A path's status-change time, as the file system stamped it.
inline timespec changeTime(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ctim;
}

// Waits until a file made now in `folder` is stamped later than each of `stamped`: the file system's clock,
// which moves in ticks of a few milliseconds, has passed them. The probe goes again; `folder` itself is
// changed, so it is not a folder whose times are under test.
inline bool waitForFileClockPast(const QString &folder, const QStringList &stamped, int timeoutMs = 5000)
{
    const auto later = [](const timespec &a, const timespec &b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    const QString probe = folder + QStringLiteral("/.clock-probe");
    const bool passed = waitUntil(
        [&] {
            QFile::remove(probe);
            QFile file(probe);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.close();
            const timespec now = changeTime(probe);
            return std::all_of(
                stamped.begin(), stamped.end(), [&](const QString &path) { return later(now, changeTime(path)); });
        },
        timeoutMs);
    QFile::remove(probe);
    return passed;
}
