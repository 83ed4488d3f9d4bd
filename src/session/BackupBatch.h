#pragma once

#include "session/BackupQueue.h"

#include <QDateTime>
#include <QString>

class Session;

// The start of every remove and upload operation that goes ahead: the restore settings as they are now,
// and, with restore on, a batch folder of its own for the backup copies; each copy kept as it comes whole;
// and the end of its queue, where what copies not kept left goes.
namespace BackupBatch {

// Makes a new folder in backupsFolder, private to the user, named by the stamp, or "stamp (2)" and on when
// that name is taken, so no two operations share one. The name made; empty when none could be made, and why
// then goes into problem.
QString makeFolder(const QString &backupsFolder, const QString &stamp, QString *problem = nullptr);

// The setup of an operation in remoteFolder that began at start, its batch folder made when restore is on.
BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start);

// Keeps a backup copy that came whole at downloaded: gives it its name (path) when it came down under a
// partial one, then appends its record, so Restore never offers a copy cut short, whenever the program
// died. Empty, or why the copy could not be kept: then it goes again, and the item it guards stays on the
// server (the queue skips what depends on it).
[[nodiscard]] QString keep(const QString &downloaded, const QString &path, const BackupRecord &record);

// Once the queue has run or stopped, or went with its session: what the copies that were not kept left in the
// batch folder goes, and the batch folder too when nothing is in it (with no copy queued, it goes at once).
void removeUnkept(const BackupQueue &queue);

// At start, before any operation: what copies cut short by a crash or a kill left in the batch folders
// (folders and files under a partial name) goes, and so does every batch folder that holds nothing then.
void removeLeftovers(const QString &backupsFolder);

} // namespace BackupBatch
