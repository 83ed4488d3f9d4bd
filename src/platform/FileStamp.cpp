#include "platform/FileStamp.h"

#include <QFile>
#include <ctime>
#include <sys/stat.h>

namespace platform {

namespace {

// Coarser than any file system's time stamps (some keep whole seconds, FAT two).
constexpr long long TickNs = 2'000'000'000LL;

long long nanoseconds(const timespec &time)
{
    return (long long)(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

} // namespace

bool FileStamp::changed(const QString &path)
{
    timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    Seen now;
    now.path = path;
    struct stat info
    {
    };
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0) {
        now.exists = true;
        now.device = info.st_dev;
        now.inode = info.st_ino;
        now.size = info.st_size;
        now.modified = nanoseconds(info.st_mtim);
        now.statusChanged = nanoseconds(info.st_ctim);
    }
    // A write moves the modification time; anything else that could change the bytes makes another inode.
    const bool recent = now.exists && now.modified >= m_lookedAt - TickNs;
    const bool differs = !m_seen || !(*m_seen == now) || recent;
    m_seen = now;
    m_lookedAt = nanoseconds(clock);
    return differs;
}

} // namespace platform
