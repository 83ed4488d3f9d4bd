#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// What one row drag needs of the file system; a seam, so its rules can be tried on made-up entries.
class DragOutFileSystem
{
public:
    struct Entry
    {
        bool exists = false;
        // A symbolic link is never a regular file here: links are not followed.
        bool regularFile = false;
        qint64 size = 0;
        // The status-change time (ctime), in ns since the epoch. A file manager's copy keeps the
        // original's modification time, but nobody can set back its status-change time.
        qint64 changedNs = 0;
        uint owner = 0;
        quint64 device = 0;
        quint64 inode = 0;
    };

    virtual ~DragOutFileSystem() = default;
    // The entry at path itself, a link not followed.
    virtual Entry entry(const QString &path) const = 0;
    // Whether path leads to a folder (links followed: the user may drop on a linked folder).
    virtual bool isFolder(const QString &path) const = 0;
    // Removes the entry at path, never what a link points to, and only while it is still the entry
    // described by expected.
    virtual bool remove(const QString &path, const Entry &expected) = 0;
    // The user the program runs as.
    virtual uint user() const = 0;

    static DragOutFileSystem &real();
};

// The logic of one drag of a row to a file manager, without a window system: the three ways a file
// manager can name the drop folder come in as plain calls, and the first usable one wins.
//
// - Direct save (X11): the file manager writes the file URI it would save to; its folder is the answer.
// - Drop extract (KDE): the file manager calls back over D-Bus with the folder.
// - Marker copy: the file manager copied the marker file into the folder, where a watch found it.
class DragOutSession
{
public:
    enum class Answer { None, DirectSave, DropExtract, MarkerCopy };
    // Time in ns since the epoch, on the clock the file system stamps status changes with.
    using Clock = std::function<qint64()>;

    explicit DragOutSession(DragOutFileSystem &fileSystem = DragOutFileSystem::real(), Clock clock = coarseClock(),
        QString hostName = localHostName());

    // The drag begins: from now on answers are taken, and only files changed from now on are copies.
    void begin();
    // The mouse was released. Without a taker no answer can come and the session closes; otherwise
    // answers are taken for waitMs more.
    void dropped(bool taken, qint64 waitMs);
    // No more answers are taken.
    void close();
    // Whether an answer would still be taken.
    bool isOpen() const;

    // Each returns whether its answer was taken: the session is open, nothing answered before, and the
    // answer names an existing local folder.
    bool answerDirectSave(const QByteArray &uri);
    bool answerDropExtract(const QString &folderPathOrUrl);
    bool answerMarkerCopy(const QString &path);

    Answer answer() const { return m_answer; }
    // The drop folder without a trailing "/", empty while there is none.
    QString folder() const { return m_folder; }
    // The copy of the marker that the drop made; empty unless the marker copy answered.
    QString markerCopy() const { return m_markerCopy; }

    // Deletes the file at path when it is this drag's marker copy and still looks like one: a regular,
    // empty file of ours, not a link, changed after the drag began. Anything else, a user's own file of
    // that name included, is left alone.
    bool deleteMarkerCopy(const QString &path);

    // The folder of a direct-save answer: a file URI on this host; its folder must be a clean absolute
    // path. Empty when the URI is not usable.
    static std::optional<QString> folderOfDirectSave(const QByteArray &uri, const QString &hostName);
    // The folder of a drop-extract answer: an absolute path or a local file URL.
    static std::optional<QString> folderOfDropExtract(const QString &pathOrUrl);
    static bool isMarkerCopy(const DragOutFileSystem::Entry &entry, qint64 dragBeganNs, uint user);

    static Clock coarseClock();
    static QString localHostName();

private:
    bool take(Answer answer, const std::optional<QString> &folder);

    DragOutFileSystem &m_fileSystem;
    Clock m_clock;
    QString m_hostName;
    bool m_open = false;
    qint64 m_beganNs = 0;
    std::optional<qint64> m_deadlineNs;
    Answer m_answer = Answer::None;
    QString m_folder;
    QString m_markerCopy;
};

} // namespace platform
