#pragma once

#include "session/BackupQueue.h"

#include <QDateTime>
#include <QString>

// The start of every remove and upload operation that goes ahead: the restore settings as they are now,
// and a batch folder of its own for the backup copies.
namespace BackupBatch {

// Makes a new folder in backupsFolder, private to the user, named by the stamp, or "stamp (2)" and on when
// that name is taken, so no two operations share one. The name made; empty when none could be made.
QString makeFolder(const QString &backupsFolder, const QString &stamp);

// The setup of an operation in remoteFolder that began at start, its batch folder made.
BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start);

} // namespace BackupBatch
