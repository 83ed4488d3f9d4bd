#include "session/BackupBatch.h"

#include "controller/DataPaths.h"
#include "controller/Settings.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ColonPath.h"
#include "platform/ConsoleNote.h"
#include "session/Session.h"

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

bool writeRecords(Session &session, const BackupQueue &queue, QString &problem)
{
    const platform::WriteResult written = session.addBackups(queue.records());
    if (written)
        return true;
    const QString why = QStringLiteral("The backup records could not be written to \u201c%1\u201d: %2.")
                            .arg(BackupsDefinitionFile::path(), written.why());
    const BackupQueue::Setup &setup = queue.setup();
    if (!setup.restore) {
        platform::consoleNote(why);
        return true;
    }
    // Nothing was copied into it yet; rmdir takes only an empty folder.
    if (!setup.batchName.isEmpty())
        QDir(setup.backupsFolder).rmdir(setup.batchName);
    problem = why + QStringLiteral(" Restore could not offer the backup copies without them.");
    return false;
}

} // namespace BackupBatch
