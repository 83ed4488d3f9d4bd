#include "session/BackupQueue.h"

#include "ftpkit/RemotePath.h"
#include "platform/ShownName.h"
#include "session/BackupBatch.h"

#include <algorithm>
#include <utility>

using ftpkit::FTPListItem;
using ftpkit::FTPQueueItem;

namespace {

// A line per item, the name whole: the message that shows the lines shortens them.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + platform::shownName(name) + QLatin1Char('"');
}

} // namespace

BackupQueue::BackupQueue(Setup setup)
    : m_setup(std::move(setup))
{ }

bool BackupQueue::backUp(const FTPListItem &item, bool removal, int &backupIndex, std::optional<BackupRecord> &record)
{
    backupIndex = -1;
    record.reset();
    // A removal takes the link alone and what it leads to stays; a copy through it could be a whole tree.
    if (removal && item.IsLink())
        return true;
    // No copy, so nothing for a record to offer.
    if (!m_setup.restore)
        return true;
    const QString copyName = m_names.take(item.Name);
    const QString path = BackupRules::copyPath(m_setup.backupsFolder, m_setup.batchName, copyName);
    if (path.isEmpty()) {
        const QString why = m_setup.batchName.isEmpty()
            ? QStringLiteral("the folder for its backup copy could not be made: %1").arg(m_setup.batchProblem)
            : QStringLiteral("its name cannot be the name of a local backup copy");
        m_kept.append(QStringLiteral("%1 was kept: %2.").arg(quoted(item.Name), why));
        return false;
    }
    // Binary whatever the name, so that a restore puts back the very bytes.
    // An upload onto a link writes into what it leads to: that is what the copy keeps.
    const QString remotePath = ftpkit::joinRemote(m_setup.remoteFolder, item.Name);
    QString downloaded = path;
    if (item.IsFile()) {
        // A file gets its name only once it came whole (FTPDownloadTarget).
        backupIndex = m_queue.DownloadFile(remotePath, path, true, false);
    } else {
        // A folder fills under a partial name, so a copy cut short never bears the copy's name.
        downloaded = BackupRules::partialCopyPath(m_setup.backupsFolder, m_setup.batchName, int(m_records.size()));
        backupIndex = item.IsLink() ? m_queue.DownloadLink(remotePath, downloaded, true, false)
                                    : m_queue.DownloadDirectory(remotePath, downloaded, true, false);
        m_queue.setAllFiles(backupIndex);
    }
    // The program's files are the user's alone, its backup copies too.
    m_queue.setPrivateCopy(backupIndex);
    record = BackupRules::backupRecord(item, m_setup.remoteFolder, m_setup.times,
        BackupRules::copyLocation(m_setup.backupsLocation, m_setup.batchName, copyName));
    m_queue.setCommit(
        backupIndex, [downloaded, path, record = *record] { return BackupBatch::keep(downloaded, path, record); });
    return true;
}

void BackupQueue::watch(int action, int backup, const QString &name, const QString &listedName, bool removal)
{
    if (backup >= 0)
        m_queue.setDependsOnPrevious(action);
    m_watches.append({ action, backup, name, listedName, removal });
}

void BackupQueue::addUpload(
    const QString &localPath, const QString &name, bool isFolder, const ftpkit::FTPListItem *replaced, Copying copying)
{
    int backup = -1;
    std::optional<BackupRecord> record;
    if (replaced && !backUp(*replaced, false, backup, record))
        return;
    const bool exact = copying == Copying::Exact;
    const int action = isFolder ? m_queue.UploadFolder(localPath, m_setup.remoteFolder, name, exact, !exact)
                                : m_queue.UploadFile(localPath, m_setup.remoteFolder, name, exact, !exact);
    if (exact && isFolder)
        m_queue.setAllFiles(action);
    watch(action, backup, name, replaced ? replaced->Name : name, false);
    if (record)
        m_records.append({ *record, backup });
}

void BackupQueue::addRemoval(const FTPListItem &item)
{
    int backup = -1;
    std::optional<BackupRecord> record;
    if (!backUp(item, true, backup, record))
        return;
    const int action
        = m_queue.Delete(ftpkit::joinRemote(m_setup.remoteFolder, item.Name), !item.IsFile() && !item.IsLink());
    watch(action, backup, item.Name, item.Name, true);
    if (record)
        m_records.append({ *record, backup });
}

QList<BackupRecord> BackupQueue::records() const
{
    QList<BackupRecord> records;
    for (const Recorded &r : m_records)
        records.append(r.record);
    return records;
}

QStringList BackupQueue::pathsWithoutCopy() const
{
    QStringList paths;
    for (const Recorded &r : m_records) {
        if (!m_queue.Item(r.copy).Succeeded())
            paths.append(m_queue.Item(r.copy).localPath);
    }
    return paths;
}

bool BackupQueue::noCopyKept() const
{
    return std::none_of(
        m_records.cbegin(), m_records.cend(), [this](const Recorded &r) { return m_queue.Item(r.copy).Succeeded(); });
}

QStringList BackupQueue::problems() const
{
    QStringList lines = m_kept;
    for (const Watch &w : m_watches) {
        const FTPQueueItem &action = m_queue.Item(w.action);
        if (action.result == FTPQueueItem::Result::Skipped && w.backup >= 0) {
            lines.append(QStringLiteral("%1 was kept: its backup copy could not be made: %2")
                             .arg(quoted(w.listedName), m_queue.Item(w.backup).failure));
        } else if (action.result == FTPQueueItem::Result::Failed) {
            const QString line = w.removal ? QStringLiteral("%1 could not be removed: %2")
                                           : QStringLiteral("%1 could not be uploaded: %2");
            lines.append(line.arg(quoted(w.name), action.failure));
        }
    }
    return lines;
}
