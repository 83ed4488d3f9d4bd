#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace ftpkit {

// Whether a download may take the place of a local file found at its target when it ends. Refused, a file put
// there while it came down (by the user or another program) stays, and the download fails saying so: the
// caller refuses wherever the user settled a question about replacing before that file was there.
enum class Replacing { Allowed, Refused };

// One step of a queue and, once it has run, its outcome.
struct FTPQueueItem
{
    enum class Kind { DownloadFile, DownloadDirectory, UploadFile, UploadFolder, Delete };
    enum class Result { Pending, Succeeded, Failed, Skipped };

    Kind kind = Kind::DownloadFile;
    QString remotePath; // source of a download, target of an upload ("folder/name"), item of a delete
    QString localPath; // target of a download, source of an upload; empty for a delete
    bool customMode = false;
    bool isText = false; // used only with customMode; otherwise the name's extension decides
    bool isDirectory = false; // for Delete: a folder removal (its contents, then the folder)
    bool dependsOnPrevious = false; // run only when the item before it succeeded, else Skipped
    bool allFiles = false; // folder transfers: hidden entries too (LIST -a down, dot-files up), at every level
    bool fileWhenNoFolder = false; // a folder download of a link: a file when the server will not change into it
    bool privateCopy = false; // downloads: for the user alone, files 0600 and new folders 0700, at every level
    bool askBeforeReplacing = false; // folder downloads: a file inside that would replace a local one waits
    Replacing replacing = Replacing::Allowed; // downloads: whether a local file at a target is replaced
    std::function<QString()> commit; // see FTPQueue::setCommit

    Result result = Result::Pending;
    QString failure; // why the item failed or was skipped; empty on success

    bool Succeeded() const { return result == Result::Succeeded; }
};

// A batch of transfers and deletes that a socket runs one after another, in the order they were added.
// Copies share their items: the caller's copy shows each item's result while and after the queue runs.
class FTPQueue
{
public:
    FTPQueue();

    // Each adder returns the new item's index.
    int DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText);
    int DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText);
    // A link, whose target may be a folder or a file: downloaded as a folder when the server changes into
    // it, otherwise as a file to the same local path.
    int DownloadLink(const QString &remotePath, const QString &localPath, bool customMode, bool isText);
    int UploadFile(
        const QString &localFile, const QString &remoteFolder, const QString &name, bool customMode, bool isText);
    int UploadFolder(
        const QString &localFolder, const QString &remoteFolder, const QString &name, bool customMode, bool isText);
    int Delete(const QString &remotePath, bool isDirectory);

    // Makes the item run only when the item before it succeeded (a replace or a removal after its backup copy).
    void setDependsOnPrevious(int index, bool depends = true);
    // Makes a folder download or upload take the entries whose names begin with "." too (a backup copy, and
    // the restore of one, must be whole).
    void setAllFiles(int index, bool allFiles = true);
    // Makes a download's files and folders private to the user (a backup copy); other downloads get the modes
    // of ordinary user files.
    void setPrivateCopy(int index, bool privateCopy = true);
    // Makes a folder download ask before a file inside it replaces a local file: the socket raises
    // LocalFileExists and waits for the answer. The item's own target is the caller's to ask about. A file
    // inside that was not there at its turn is not asked about, and never replaces one put there meanwhile.
    void setAskBeforeReplacing(int index, bool ask = true);
    // Whether a download replaces a local file at its target (by default it does): the item's own file, and
    // the files of a folder download that does not ask.
    void setReplacing(int index, Replacing replacing);
    // Runs commit once the item has succeeded, before the next item starts (a backup copy is put in place and
    // recorded before the removal that depends on it). A non-empty answer says why the item fails after all,
    // so an item that depends on it is skipped. It runs inside the queue: it must not use the socket.
    void setCommit(int index, std::function<QString()> commit);

    int Count() const;
    const FTPQueueItem &Item(int index) const;
    bool IsEmpty() const { return Count() == 0; }

    // Used by the socket while it runs the queue.
    FTPQueueItem &item(int index);
    void resetResults();

private:
    // The one place an item is made: folders (a folder download or upload) are marked by their kind.
    int add(FTPQueueItem::Kind kind, const QString &remotePath, const QString &localPath, bool customMode, bool isText);

    std::shared_ptr<QList<FTPQueueItem>> m_items;
};

} // namespace ftpkit
