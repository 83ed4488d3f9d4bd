#pragma once

#include "ftpkit/FTPQueue.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class QThreadPool;

namespace ftpkit {

// Where a download is written: a new file in the target's folder that takes the target's place only on
// success, so a failed, refused or aborted download leaves an existing local file as it was. Not synced to
// disk on commit: a download can be fetched again, and a sync per file would dominate queues of small files.
// A link in the target's place fails open(): it is neither written through nor replaced.
//
// The file has no name while it is written where the file system allows (O_TMPFILE), so a download cut short
// by a kill or a crash leaves nothing behind. Elsewhere it is a hidden ".tqpart-XXXXXX" for its whole life,
// as an unnamed one is for the instant between its naming and the rename over a file it replaces: each holds
// a lock while its download lives, by which a sweep tells those whose download ended without it.
class FTPDownloadTarget
{
public:
    // A private target is made 0600; otherwise a new file gets 0644 and a replaced one keeps its mode.
    // Refused: a file at the target by the commit stays, and the commit fails saying so.
    explicit FTPDownloadTarget(
        const QString &target, bool privateFile = false, Replacing replacing = Replacing::Allowed);
    // An uncommitted file is let go of on a pool thread: freeing the blocks of a large partial download takes
    // the kernel tens of milliseconds, which a Cancel click must not wait for.
    ~FTPDownloadTarget();
    FTPDownloadTarget(const FTPDownloadTarget &) = delete;
    FTPDownloadTarget &operator=(const FTPDownloadTarget &) = delete;

    // Whether a download to target would replace a file that is there: a link or a folder in its place is
    // never replaced (open() fails for them).
    static bool replacesFile(const QString &target);

    [[nodiscard]] bool open();
    QFileDevice *device() { return &m_file; }
    // Puts what was written in the target's place. False (see errorString()) leaves the target as it was.
    [[nodiscard]] bool commit();
    // Removes what was written, at once: for a transfer that failed, not one the user is waiting to cancel.
    void discard();
    QString errorString() const { return m_error; }

    // The pool that lets go of uncommitted files: one of its own, since the global one also draws the windows
    // (Qt's raster fills), which must never wait behind the removal of a large file.
    static QThreadPool &removals();

    // The partial files' names: this prefix and six letters or digits. Those whose download ended before its
    // commit (a kill, a crash) hold no lock: the program's start removes them where it looks.
    static constexpr char PartialPrefix[] = ".tqpart-";

    // For tests: every download takes the named form, as on a file system without O_TMPFILE.
    static void setNamedOnly(bool named);
    // For tests: the close on commit fails with this errno, as where a network file system reports a write it
    // could not make; 0 gives the system's own answer again.
    static void setCloseFailure(int error);

private:
    // Gives an unnamed file a hidden name of the pattern, from which a rename can replace the target.
    int name();
    // Puts the file, closed and named or not, at the target: replacing what is there only when allowed.
    int place();
    // Lets go of an uncommitted file, here or on the removals pool.
    void release(bool atOnce);

    QString m_target;
    bool m_private;
    Replacing m_replacing;
    QFile m_file;
    int m_fd = -1; // ours, and locked; QFile only writes through it
    QByteArray m_path; // the file's hidden name; empty while it has none
    QString m_error;
};

} // namespace ftpkit
