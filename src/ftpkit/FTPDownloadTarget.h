#pragma once

#include <QString>
#include <QTemporaryFile>

class QThreadPool;

namespace ftpkit {

// Where a download is written: a temporary file beside the target, renamed over it only on success, so a
// failed, refused or aborted download leaves an existing local file as it was. Not synced to disk on
// commit: a download can be fetched again, and a sync per file would dominate queues of small files.
// A link in the target's place fails open(): it is neither written through nor replaced.
class FTPDownloadTarget
{
public:
    // A private target is made 0600; otherwise a new file gets 0644 and a replaced one keeps its mode.
    explicit FTPDownloadTarget(const QString &target, bool privateFile = false);
    // An uncommitted temporary file is removed on a pool thread: freeing the blocks of a large partial
    // download takes the kernel tens of milliseconds, which a Cancel click must not wait for.
    ~FTPDownloadTarget();
    FTPDownloadTarget(const FTPDownloadTarget &) = delete;
    FTPDownloadTarget &operator=(const FTPDownloadTarget &) = delete;

    // Whether a download to target would replace a file that is there: a link or a folder in its place is
    // never replaced (open() fails for them).
    static bool replacesFile(const QString &target);

    [[nodiscard]] bool open();
    QFileDevice *device() { return &m_temp; }
    // Replaces the target with what was written. False (see errorString()) leaves the target untouched.
    [[nodiscard]] bool commit();
    // Removes what was written, at once: for a transfer that failed, not one the user is waiting to cancel.
    void discard();
    QString errorString() const { return m_error; }

    // The pool that removes uncommitted temporary files: one of its own, since the global one also draws
    // the windows (Qt's raster fills), which must never wait behind the removal of a large file.
    static QThreadPool &removals();

private:
    QString m_target;
    bool m_private;
    QTemporaryFile m_temp;
    QString m_error;
};

} // namespace ftpkit
