#pragma once

#include "ftpkit/FTPListItem.h"
#include "ftpkit/FTPQueue.h"
#include "session/BackupRules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One upload or removal operation's queue, with the backups of the remote items it replaces or removes.
// With restore on, each such item's backup copy is queued first (binary, hidden entries included) and the
// replacement or removal runs only when the copy succeeded and was recorded; otherwise the item stays as it
// was. A copy's record is written once the copy is whole, never before (BackupBatch::keep), so no crash or
// kill leaves a record of a copy cut short; a folder or link comes down under a partial name of its own and
// gets its name only then, so what a crash left is told by its name. A record is kept for every backup copy
// made: none with restore off, none for a removed link (it alone goes; what it leads to stays). Afterwards
// it says what the user must hear of: items kept, and uploads and removals that failed.
class BackupQueue
{
public:
    struct Setup
    {
        bool restore = false;
        QString remoteFolder; // the folder the items are listed in
        BackupRules::BackupTimes times;
        QString backupsLocation; // the backups folder as a colon path ending in ":"
        QString backupsFolder; // the same folder on disk
        QString batchName; // the operation's batch folder in it; empty when none could be made
        QString batchProblem; // why no batch folder could be made
    };

    explicit BackupQueue(Setup setup);

    // How an upload goes: text or binary by its names, a folder without its hidden entries; or, for a
    // restore, which puts back exactly what was kept, binary and with every entry.
    enum class Copying { ByName, Exact };

    // Uploads a local file or folder into the remote folder under name, replacing `replaced` when given.
    void addUpload(const QString &localPath, const QString &name, bool isFolder, const ftpkit::FTPListItem *replaced,
        Copying copying = Copying::ByName);
    // Removes a listed item: a file or a link by DELE (a link never by what it points to), anything else as a
    // folder with its contents.
    void addRemoval(const ftpkit::FTPListItem &item);

    const Setup &setup() const { return m_setup; }
    const ftpkit::FTPQueue &queue() const { return m_queue; }
    // The records of the queued backup copies, in order, each written as its copy is kept.
    QList<BackupRecord> records() const;
    // Once the queue has run or stopped: where the copies that were not kept came down, where a copy cut
    // short may have left part of itself.
    QStringList pathsWithoutCopy() const;
    // Whether every queued copy failed or never ran, so the batch folder holds nothing of value.
    bool noCopyKept() const;

    // One line for each item kept or not removed: those that could not be queued, and, once the queue has
    // run, those whose backup copy or removal failed.
    QStringList problems() const;

private:
    // Queues the backup copy of an item ahead of its replacement or removal; false when the item must stay
    // (no copy can be made). The record to keep is set for every item but a removed link.
    bool backUp(const ftpkit::FTPListItem &item, bool removal, int &backupIndex, std::optional<BackupRecord> &record);
    void watch(int action, int backup, const QString &name, const QString &listedName, bool removal);

    struct Watch
    {
        int action;
        int backup; // -1: none
        QString name; // the item uploaded or removed
        QString listedName; // the listed item it replaces or removes, which stays when it is kept
        bool removal;
    };

    struct Recorded
    {
        BackupRecord record;
        int copy; // the copy's item in the queue
    };

    Setup m_setup;
    ftpkit::FTPQueue m_queue;
    BackupRules::BatchNames m_names;
    QList<Recorded> m_records;
    QList<Watch> m_watches;
    QStringList m_kept;
};
