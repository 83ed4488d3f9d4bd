#include "session/BackupBatch.h"

#include "controller/DataPaths.h"
#include "controller/Settings.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ColonPath.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace BackupBatch {

namespace {

// More operations than this within one second are not made by a person.
constexpr int MaxSuffix = 1000;

} // namespace

QString makeFolder(const QString &backupsFolder, const QString &stamp, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (backupsFolder.isEmpty())
        return fail(QStringLiteral("no Backups folder is named"));
    for (int n = 1; n <= MaxSuffix; ++n) {
        const QString name = BackupRules::numberedName(stamp, n);
        if (!BackupRules::isLocalName(name))
            return fail(QStringLiteral("\u201c%1\u201d cannot be a folder's name").arg(name));
        const QString path = backupsFolder + QLatin1Char('/') + name;
        // A new folder only: one that exists, or a link of that name, may hold what is not ours.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
            return name;
        if (errno != EEXIST)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return fail(QStringLiteral("%1 folders of that time are there already").arg(MaxSuffix));
}

BackupQueue::Setup begin(const QString &remoteFolder, const QDateTime &start)
{
    BackupQueue::Setup setup;
    setup.restore = Settings::restoreEnabled();
    setup.remoteFolder = remoteFolder;
    setup.times = BackupRules::backupTimes(start, Settings::restoreDays());
    setup.backupsLocation = DataPaths::BackupsLocation;
    setup.backupsFolder = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    // Without restore no copy is made. A batch folder that cannot be made keeps every item (BackupQueue).
    if (!setup.restore)
        return setup;
    if (DataPaths::makeFolders())
        setup.batchName = makeFolder(setup.backupsFolder, setup.times.batchStamp, &setup.batchProblem);
    else
        setup.batchProblem
            = QStringLiteral("the Backups folder \u201c%1\u201d could not be made").arg(setup.backupsFolder);
    return setup;
}

namespace {

// Nothing was copied into it, or nothing is left; rmdir takes only an empty folder.
void removeEmptyBatchFolder(const BackupQueue::Setup &setup)
{
    if (!setup.batchName.isEmpty())
        QDir(setup.backupsFolder).rmdir(setup.batchName);
}

// What a copy cut short left in its batch folder (the files of a folder that came down before it stopped) is
// no version of anything: nothing may stay there without its record. Its path was made inside the batch
// folder for this copy alone; a link is removed, never followed.
void removeUnfinishedCopy(const QString &path)
{
    const QFileInfo left(path);
    if (left.isDir() && !left.isSymLink())
        QDir(path).removeRecursively();
    else if (left.exists() || left.isSymLink())
        QFile::remove(path);
}

} // namespace

bool writeRecords(Session &session, const BackupQueue &queue, QString &problem)
{
    const QList<BackupRecord> records = queue.records();
    // No copy is queued: no batch folder stays for it.
    if (records.isEmpty()) {
        removeEmptyBatchFolder(queue.setup());
        return true;
    }
    const platform::WriteResult written = session.addBackups(records);
    if (written)
        return true;
    removeEmptyBatchFolder(queue.setup());
    problem = QStringLiteral("The backup records could not be written to \u201c%1\u201d: %2. Restore could not offer "
                             "the backup copies without them.")
                  .arg(BackupsDefinitionFile::path(), written.why());
    return false;
}

QString takeBack(const BackupQueue &queue)
{
    const QList<BackupRecord> records = queue.recordsWithoutCopy();
    if (records.isEmpty())
        return {};
    // The operation made its batch folder for its copies alone: with none of them made, it holds nothing of
    // value (a transfer cut short may still be freeing its partial file there).
    const BackupQueue::Setup &setup = queue.setup();
    if (records.size() == queue.records().size() && !setup.batchName.isEmpty()) {
        QDir(setup.backupsFolder + QLatin1Char('/') + setup.batchName).removeRecursively();
    } else {
        for (const QString &path : queue.pathsWithoutCopy())
            removeUnfinishedCopy(path);
        removeEmptyBatchFolder(setup);
    }
    const QString path = BackupsDefinitionFile::path();
    const platform::WriteResult written = BackupsDefinitionFile::remove(path, records);
    // Every window, so none offers a copy that was not made; a session closing meanwhile is no longer among them.
    Session::readBackupsEverywhere();
    if (written)
        return {};
    return QStringLiteral("The records of the backup copies that could not be made could not be removed from "
                          "\u201c%1\u201d: %2. Restore offers them, but their copies are missing.")
        .arg(path, written.why());
}

} // namespace BackupBatch
