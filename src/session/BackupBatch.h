#pragma once

#include "session/BackupQueue.h"

#include <QDateTime>
#include <QString>

class Session;

// The start of every remove and upload operation that goes ahead: the restore settings as they are now,
// and a batch folder of its own for the backup copies.
namespace BackupBatch {

// Makes a new folder in backupsFolder, private to the user, named by the stamp, or "stamp (2)" and on when
// that name is taken, so no two operations share one. The name made; empty when none could be made.
QString makeFolder(const QString &backupsFolder, const QString &stamp);

// The setup of an operation in remoteFolder that began at start, its batch folder made.
BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start);

// Writes the operation's backup records, before anything of it runs. With restore on, records that cannot
// be written stop the whole operation (Restore would never offer the copies it made): its batch folder goes
// again, still empty, and problem gets why, for the user. With restore off there is no copy for a record to
// offer: the operation goes on, and the failure is said on stderr. Whether the queue may run.
[[nodiscard]] bool writeRecords(Session &session, const BackupQueue &queue, QString &problem);

} // namespace BackupBatch
