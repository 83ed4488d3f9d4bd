#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace platform {

// Tells whether a file is still the one looked at last, without reading it: the same path, the same file
// (device and inode: a file replaced by a rename is another), the same size and the same modification and
// status-change times. A file that was and still is missing is unchanged too.
class FileStamp
{
public:
    // Whether path, or the file at it, differs from the last call's; remembers it for the next one. A file
    // changed shortly before that call counts as changed once more: a write within the file system's clock
    // tick after it looked could have left size and times as they were.
    bool changed(const QString &path);

private:
    struct Seen
    {
        QString path;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0; // nanoseconds
        long long statusChanged = 0;

        bool operator==(const Seen &) const = default;
    };
    std::optional<Seen> m_seen;
    long long m_lookedAt = 0; // nanoseconds, the clock the file system stamps with
};

} // namespace platform
