#include "session/BackupBatch.h"

#include "controller/DataPaths.h"
#include "controller/Settings.h"
#include "platform/ColonPath.h"

#include <QDir>
#include <QFileInfo>

namespace BackupBatch {

namespace {

// More operations than this within one second are not made by a person.
constexpr int MaxSuffix = 1000;

} // namespace

QString makeFolder(const QString &backupsFolder, const QString &stamp)
{
    if (backupsFolder.isEmpty())
        return QString();
    for (int n = 1; n <= MaxSuffix; ++n) {
        const QString name = BackupRules::numberedName(stamp, n);
        if (!BackupRules::isLocalName(name))
            return QString();
        const QString path = backupsFolder + QLatin1Char('/') + name;
        // A new folder only: one that exists, or a link of that name, may hold what is not ours.
        if (QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return name;
        const QFileInfo taken(path);
        if (!taken.exists() && !taken.isSymLink())
            return QString();
    }
    return QString();
}

BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start)
{
    BackupQueue::Setup setup;
    setup.restore = Settings::restoreEnabled();
    setup.remoteFolder = remoteFolder;
    setup.times = BackupRules::backupTimes(start, Settings::restoreDays());
    setup.backupsLocation = DataPaths::BackupsLocation;
    DataPaths::makeFolders();
    setup.backupsFolder = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    setup.batchName = makeFolder(setup.backupsFolder, setup.times.batchStamp);
    return setup;
}

} // namespace BackupBatch
