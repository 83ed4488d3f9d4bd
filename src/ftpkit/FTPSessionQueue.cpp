#include "ftpkit/FTPModule.h"
#include "ftpkit/FTPSocket_p.h"
#include "ftpkit/RemotePath.h"
#include "ftpkit/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <utility>

// The queue runner: each item becomes steps (tasks); a folder's steps are added as its listing arrives.

namespace ftpkit {

namespace {

enum class Direction { Download, Upload, Delete };

QStringList namesOf(const QList<FTPListItem> &items)
{
    QStringList names;
    for (const FTPListItem &item : items)
        names << item.Name;
    return names;
}

// Names that no command or local path can carry byte for byte: the step that meets them fails and names
// them, U+FFFD standing for each bad byte (and, in a listing, for each CR or LF).
QString notUtf8Text(const QStringList &names, Direction direction)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    const QString list = quoted.join(QStringLiteral(", "));
    if (direction == Direction::Download)
        return FTPSession::tr("Not valid UTF-8 or holding a line break, so not downloaded: %1").arg(list);
    if (direction == Direction::Upload)
        return FTPSession::tr("Not valid UTF-8, so not uploaded: %1").arg(list);
    return FTPSession::tr("Not valid UTF-8 or holding a line break, so not deleted: %1").arg(list);
}

// The names in a local folder that are not valid UTF-8; hidden ones only when the upload takes them.
QStringList namesNotUtf8(const QString &folder, bool hidden)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || (!hidden && name.starts_with('.')))
            continue;
        if (!utf8::isValid(name))
            names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    ::closedir(dir);
    names.sort();
    return names;
}

Direction directionOf(FTPQueueItem::Kind kind)
{
    switch (kind) {
    case FTPQueueItem::Kind::UploadFile:
    case FTPQueueItem::Kind::UploadFolder:
        return Direction::Upload;
    case FTPQueueItem::Kind::Delete:
        return Direction::Delete;
    case FTPQueueItem::Kind::DownloadFile:
    case FTPQueueItem::Kind::DownloadDirectory:
        break;
    }
    return Direction::Download;
}

} // namespace

void FTPSession::perform(const FTPQueue &queue)
{
    if (queue.IsEmpty() || !takeRequest())
        return;
    m_run.emplace();
    m_run->queue = queue;
    m_run->queue.resetResults();
    runNextTask();
}

void FTPSession::expandItem(const FTPQueueItem &item)
{
    using Kind = Task::Kind;
    const QString remote = resolve(item.remotePath);
    m_run->itemPath = remote;
    switch (item.kind) {
    case FTPQueueItem::Kind::DownloadFile:
        m_run->tasks.push_back({ Kind::GetFile, remote, item.localPath });
        break;
    case FTPQueueItem::Kind::DownloadDirectory:
        m_run->tasks.push_back({ Kind::DownloadTree, remote, item.localPath });
        break;
    case FTPQueueItem::Kind::UploadFile:
        m_run->tasks.push_back({ Kind::PutFile, remote, item.localPath });
        break;
    case FTPQueueItem::Kind::UploadFolder:
        m_run->tasks.push_back({ Kind::UploadTree, remote, item.localPath });
        break;
    case FTPQueueItem::Kind::Delete:
        m_run->tasks.push_back({ item.isDirectory ? Kind::ClassifyDelete : Kind::DeleteFile, remote, QString() });
        break;
    }
}

bool FTPSession::beginNextItem()
{
    while (++m_run->index < m_run->queue.Count()) {
        FTPQueueItem &item = m_run->queue.item(m_run->index);
        if (item.dependsOnPrevious && m_run->index > 0 && !m_run->queue.Item(m_run->index - 1).Succeeded()) {
            item.result = FTPQueueItem::Result::Skipped;
            item.failure = tr("Not run: the item before it did not succeed.");
            continue;
        }
        m_run->failure.clear();
        m_run->leftOut.clear();
        m_run->tasks.clear();
        expandItem(item);
        return true;
    }
    return false;
}

void FTPSession::runNextTask()
{
    // Steps that end at once (a local file that cannot be made, a refused name) come back here while the
    // loop below still runs: the loop takes the next step, so no queue, however long, nests calls.
    if (m_drivingQueue) {
        m_stepEnded = true;
        return;
    }
    m_drivingQueue = true;
    do {
        m_stepEnded = false;
        if (!m_run)
            break;
        if (m_run->tasks.empty()) {
            if (m_run->index >= 0) {
                FTPQueueItem &item = m_run->queue.item(m_run->index);
                // Every name its folders left out, at any depth, beside whatever else failed.
                if (!m_run->leftOut.isEmpty()) {
                    const QString leftOut = notUtf8Text(m_run->leftOut, directionOf(item.kind));
                    m_run->failure
                        = m_run->failure.isEmpty() ? leftOut : m_run->failure + QStringLiteral(" ") + leftOut;
                }
                item.result = m_run->failure.isEmpty() ? FTPQueueItem::Result::Succeeded : FTPQueueItem::Result::Failed;
                item.failure = m_run->failure;
                if (item.Succeeded() && item.commit) {
                    if (QString why = item.commit(); !why.isEmpty()) {
                        item.result = FTPQueueItem::Result::Failed;
                        item.failure = std::move(why);
                    }
                }
            }
            if (!beginNextItem()) {
                finishQueue(); // a handler may perform the next queue: the loop then goes on with it
                continue;
            }
        }
        const Task task = m_run->tasks.front();
        m_run->tasks.pop_front();
        runTask(task);
    } while (m_stepEnded);
    m_drivingQueue = false;
}

void FTPSession::taskEnded(const Outcome &outcome)
{
    m_prepared.reset();
    if (!m_run)
        return;
    if (!outcome.ok && m_run->failure.isEmpty()) {
        m_run->failure = outcome.text().isEmpty() ? tr("The step failed.") : outcome.text();
        // Inside a folder the reply alone does not say which entry it was about.
        if (m_run->step != m_run->itemPath)
            m_run->failure = m_run->step + QStringLiteral(": ") + m_run->failure;
    }
    runNextTask();
}

bool FTPSession::textModeFor(const QString &name) const
{
    const FTPQueueItem &item = m_run->queue.Item(m_run->index);
    return item.customMode ? item.isText : IsTextTransfer(name);
}

QString FTPSession::switchingText(const QString &path)
{
    const QString name = lastPart(path);
    return name.isEmpty() ? tr("Switching") : tr("Switching to %1").arg(quoted(name));
}

void FTPSession::leaveOut(const QString &folder, const QStringList &names)
{
    const QString item
        = m_run->itemPath.endsWith(QLatin1Char('/')) ? m_run->itemPath : m_run->itemPath + QLatin1Char('/');
    const QString inside = folder.startsWith(item) ? folder.mid(item.size()) + QLatin1Char('/') : QString();
    for (const QString &name : names)
        m_run->leftOut << inside + name;
}

void FTPSession::runFirst(std::vector<Task> &&tasks)
{
    // A folder's entries run before what follows in the queue item, in listing order.
    m_run->tasks.insert(m_run->tasks.begin(), tasks.begin(), tasks.end());
}

void FTPSession::listFolder(const QString &path, bool allFiles, const std::function<void(const FTPListing &)> &then)
{
    changeDirectory(path, tr("Changing Directories"), switchingText(path), [=, this](const Outcome &outcome) {
        if (!outcome.ok) {
            taskEnded(outcome);
            return;
        }
        listInto(path, allFiles, tr("Listing..."), [=, this](const Outcome &outcome, const FTPListing &listing) {
            if (!outcome.ok)
                taskEnded(outcome);
            else
                then(listing);
        });
    });
}

void FTPSession::runTask(const Task &task)
{
    m_run->step = task.remote;
    const Done ended = [this](const Outcome &outcome) { taskEnded(outcome); };
    switch (task.kind) {
    case Task::Kind::GetFile:
        if (asksBeforeReplacing(task)) {
            // Nothing is awaited from the server while the user decides.
            m_timer.stop();
            m_run->asking = task;
            emit q->LocalFileExists(task.remote, task.local);
            return;
        }
        getQueuedFile(task, false);
        return;
    case Task::Kind::PutFile:
        putFile(task.local, task.remote, textModeFor(QFileInfo(task.local).fileName()), ended);
        return;
    case Task::Kind::DownloadTree:
        downloadTree(task);
        return;
    case Task::Kind::UploadTree:
        uploadTree(task);
        return;
    case Task::Kind::ClassifyDelete:
        classifyDelete(task);
        return;
    case Task::Kind::DeleteTree:
        deleteTree(task);
        return;
    case Task::Kind::DeleteFile:
        if (!report(tr("Deleting File..."), tr("Deleting %1").arg(quoted(lastPart(task.remote)))))
            return;
        send(QStringLiteral("DELE"), task.remote, [this](const FTPResponse &reply) {
            taskEnded(positive(reply) ? Outcome::success() : Outcome::failed(reply));
        });
        return;
    case Task::Kind::RemoveDir:
        removeDirectory(task);
        return;
    }
}

void FTPSession::getQueuedFile(const Task &task, bool answered)
{
    const FTPQueueItem &item = m_run->queue.Item(m_run->index);
    // A file of a folder that asks was asked about only when it was there at its turn: one put there since
    // was never agreed to.
    const bool asks = item.askBeforeReplacing && task.remote != m_run->itemPath;
    const Replacing replacing = answered ? Replacing::Allowed : asks ? Replacing::Refused : item.replacing;
    getFile(
        task.remote, task.local, textModeFor(lastPart(task.remote)),
        [this](const Outcome &outcome) { taskEnded(outcome); }, item.privateCopy, replacing);
}

bool FTPSession::asksBeforeReplacing(const Task &task) const
{
    // The item's own target was the caller's to ask about; what a folder holds is found only as it runs.
    return m_run->queue.Item(m_run->index).askBeforeReplacing && task.remote != m_run->itemPath
        && FTPDownloadTarget::replacesFile(task.local);
}

void FTPSession::replaceLocalFile()
{
    if (!m_run || !m_run->asking || m_aborting)
        return;
    const Task task = *std::exchange(m_run->asking, std::nullopt);
    // An answer given inside LocalFileExists comes while the queue's loop still runs: the loop takes what
    // follows, as for any step.
    getQueuedFile(task, true);
}

void FTPSession::downloadTree(const Task &task)
{
    // Its name may come from the server: a link of that name already there would take the files elsewhere.
    if (QFileInfo(task.local).isSymLink()) {
        taskEnded(Outcome::failed(
            tr("The local folder %1 is a link, and a download never writes through one.").arg(task.local)));
        return;
    }
    const FTPQueueItem &item = m_run->queue.Item(m_run->index);
    const bool allFiles = item.allFiles;
    const bool privateCopy = item.privateCopy;
    // A link the user chose may lead to a file: the server tells by refusing to change into it.
    const bool fileWhenNoFolder = item.fileWhenNoFolder && task.remote == m_run->itemPath;
    // Into the remote folder before the local one is made: a refusal leaves no empty folder behind.
    changeDirectory(
        task.remote, tr("Changing Directories"), switchingText(task.remote), [=, this](const Outcome &outcome) {
            if (!outcome.ok && fileWhenNoFolder) {
                runFirst({ { Task::Kind::GetFile, task.remote, task.local } });
                taskEnded(Outcome::success());
                return;
            }
            if (!outcome.ok) {
                taskEnded(outcome);
                return;
            }
            const bool made = privateCopy ? QFileInfo(task.local).isDir()
                    || QDir().mkdir(
                        task.local, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                                          : QDir().mkpath(task.local);
            if (!made) {
                const int error = errno;
                taskEnded(Outcome::failed(tr("The local folder %1 could not be made: %2")
                                              .arg(task.local, QString::fromLocal8Bit(std::strerror(error)))));
                return;
            }
            listDownloadedFolder(task, allFiles);
        });
}

void FTPSession::listDownloadedFolder(const Task &task, bool allFiles)
{
    listInto(task.remote, allFiles, tr("Listing..."), [=, this](const Outcome &outcome, const FTPListing &listing) {
        if (!outcome.ok) {
            taskEnded(outcome);
            return;
        }
        std::vector<Task> children;
        Outcome result;
        const FTPListing entries = allFiles ? listing : listing.VisibleFiles();
        for (const FTPListItem &entry : entries.items()) {
            if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
                continue;
            if (!IsSafeLocalName(entry.Name)) {
                result = Outcome::failed(tr("The remote name %1 cannot be a local name.").arg(quoted(entry.Name)));
                continue;
            }
            const QString remote = joinRemote(task.remote, entry.Name);
            const QString local = task.local + QLatin1Char('/') + entry.Name;
            if (entry.IsFile())
                children.push_back({ Task::Kind::GetFile, remote, local });
            else if (entry.IsDirectory())
                children.push_back({ Task::Kind::DownloadTree, remote, local });
            // Links and other kinds are never followed.
        }
        leaveOut(task.remote, namesOf(entries.unreadable()));
        runFirst(std::move(children));
        taskEnded(result);
    });
}

void FTPSession::uploadTree(const Task &task)
{
    if (!QFileInfo(task.local).isDir()) {
        taskEnded(Outcome::failed(tr("The local folder %1 cannot be read.").arg(task.local)));
        return;
    }
    if (!report(tr("Creating New Directory..."), tr("Creating %1").arg(quoted(lastPart(task.remote)))))
        return;
    const bool allFiles = m_run->queue.Item(m_run->index).allFiles;
    const auto uploadEntries = [=, this] {
        std::vector<Task> children;
        QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable;
        if (allFiles)
            filters |= QDir::Hidden;
        const QFileInfoList entries = QDir(task.local).entryInfoList(filters, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink())
                continue;
            const QString remote = joinRemote(task.remote, entry.fileName());
            children.push_back(
                { entry.isDir() ? Task::Kind::UploadTree : Task::Kind::PutFile, remote, entry.filePath() });
        }
        // QDir passes over them without a word.
        leaveOut(task.remote, namesNotUtf8(task.local, allFiles));
        runFirst(std::move(children));
        taskEnded(Outcome::success());
    };
    send(QStringLiteral("MKD"), task.remote, [=, this](const FTPResponse &reply) {
        if (positive(reply)) {
            uploadEntries();
            return;
        }
        // Servers word "already exists" differently: a folder we can enter is one the upload merges into.
        changeDirectory(
            task.remote, tr("Changing Directories"), switchingText(task.remote), [=, this](const Outcome &outcome) {
                if (outcome.ok)
                    uploadEntries();
                else
                    taskEnded(Outcome::failed(reply));
            });
    });
}

void FTPSession::classifyDelete(const Task &task)
{
    // What the item is comes from its folder's listing: a link is removed as a link, never followed.
    const QString name = lastPart(task.remote);
    listFolder(ParentDirectory(task.remote), true, [=, this](const FTPListing &listing) {
        Task::Kind kind = Task::Kind::RemoveDir;
        for (const FTPListItem &entry : listing.items()) {
            if (entry.Name == name) {
                kind = entry.IsDirectory() ? Task::Kind::DeleteTree : Task::Kind::DeleteFile;
                break;
            }
        }
        runFirst({ { kind, task.remote, QString() } });
        taskEnded(Outcome::success());
    });
}

void FTPSession::deleteTree(const Task &task)
{
    listFolder(task.remote, true, [=, this](const FTPListing &listing) {
        std::vector<Task> children;
        Outcome result;
        for (const FTPListItem &entry : listing.items()) {
            if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
                continue;
            if (!IsSafeLocalName(entry.Name)) {
                result
                    = Outcome::failed(tr("The remote name %1 is not a name in this folder.").arg(quoted(entry.Name)));
                continue;
            }
            const QString remote = joinRemote(task.remote, entry.Name);
            children.push_back(
                { entry.IsDirectory() ? Task::Kind::DeleteTree : Task::Kind::DeleteFile, remote, QString() });
        }
        leaveOut(task.remote, namesOf(listing.unreadable()));
        children.push_back({ Task::Kind::RemoveDir, task.remote, QString() });
        runFirst(std::move(children));
        taskEnded(result);
    });
}

void FTPSession::removeDirectory(const Task &task)
{
    const QString parent = ParentDirectory(task.remote);
    // Out of the folder first: some servers refuse to remove their working directory.
    changeDirectory(parent, tr("Changing Directories"), switchingText(parent), [=, this](const Outcome &outcome) {
        if (!outcome.ok) {
            taskEnded(outcome);
            return;
        }
        if (!report(tr("Deleting Directory..."), tr("Deleting %1").arg(quoted(lastPart(task.remote)))))
            return;
        send(QStringLiteral("RMD"), task.remote, [this](const FTPResponse &reply) {
            taskEnded(positive(reply) ? Outcome::success() : Outcome::failed(reply));
        });
    });
}

void FTPSession::finishQueue()
{
    const FTPQueue queue = m_run->queue;
    m_run.reset();
    busy = false;
    m_timer.stop();
    QPointer<FTPSocket> guard(q);
    emit q->QueueCompleted(queue);
    if (guard)
        emit q->OperationCompleted(FTPSocket::Operation::Queue);
}

} // namespace ftpkit
