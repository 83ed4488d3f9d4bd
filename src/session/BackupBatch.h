#pragma once

#include "session/BackupQueue.h"

#include <QDateTime>
#include <QString>

class Session;

// The start of every remove and upload operation that goes ahead: the restore settings as they are now,
// and, with restore on, a batch folder of its own for the backup copies; and the end of its queue, where the
// records of copies that were not made go again.
namespace BackupBatch {

// Makes a new folder in backupsFolder, private to the user, named by the stamp, or "stamp (2)" and on when
// that name is taken, so no two operations share one. The name made; empty when none could be made, and why
// then goes into problem.
QString makeFolder(const QString &backupsFolder, const QString &stamp, QString *problem = nullptr);

// The setup of an operation in remoteFolder that began at start, its batch folder made when restore is on.
BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start);

// Writes the operation's backup records, before anything of it runs; with none (no copy is queued) the
// batch folder goes again, empty. Records that cannot be written stop the whole operation (Restore would
// never offer the copies it made): its batch folder goes again, still empty, and problem gets why, for the
// user. Whether the queue may run.
[[nodiscard]] bool writeRecords(Session &session, const BackupQueue &queue, QString &problem);

// Once the queue has run or stopped: the records of the copies that were not made are removed from the file,
// and every open session reads it anew, so Restore lists only copies that exist; what those copies left in
// the batch folder goes, and the batch folder too when nothing is in it. Empty, or the sentence saying the
// records could not be removed.
[[nodiscard]] QString takeBack(const BackupQueue &queue);

} // namespace BackupBatch
