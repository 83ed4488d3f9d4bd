#include "session/BackupBatch.h"

#include "controller/DataPaths.h"
#include "controller/Settings.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "platform/ColonPath.h"
#include "platform/LeftoverFiles.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

namespace {

// Names the copy; never over another entry (a batch folder's names are each its own copy's).
bool giveName(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system that cannot rename without replacing: nothing of the name is there a moment before.
    struct stat info
    {
    };
    if (::lstat(target.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

} // namespace

QString keep(const QString &downloaded, const QString &path, const BackupRecord &record)
{
    if (downloaded != path && !giveName(downloaded, path))
        return QStringLiteral("The copy could not be given its name: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const QString file = BackupsDefinitionFile::path();
    const platform::WriteResult written = BackupsDefinitionFile::append(file, record);
    if (!written) {
        removeUnfinishedCopy(path);
        return QStringLiteral("The backup record could not be written to \u201c%1\u201d: %2.").arg(file, written.why());
    }
    // Every window, so each offers the copy now there.
    Session::readBackupsEverywhere();
    return {};
}

void removeUnkept(const BackupQueue &queue)
{
    const BackupQueue::Setup &setup = queue.setup();
    // The operation made its batch folder for its copies alone: with none of them kept, it holds nothing of
    // value (a transfer cut short may still be freeing its partial file there).
    if (queue.noCopyKept() && !setup.batchName.isEmpty()) {
        QDir(setup.backupsFolder + QLatin1Char('/') + setup.batchName).removeRecursively();
        return;
    }
    for (const QString &path : queue.pathsWithoutCopy())
        removeUnfinishedCopy(path);
    removeEmptyBatchFolder(setup);
}

void removeLeftovers(const QString &backupsFolder)
{
    if (backupsFolder.isEmpty())
        return;
    const QDir::Filters batches = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    const QDir backups(backupsFolder);
    for (const QString &batch : backups.entryList(batches)) {
        platform::LeftoverFiles::removeUnlocked(backups.filePath(batch), ftpkit::FTPDownloadTarget::PartialPrefix,
            platform::LeftoverFiles::Entries::FilesAndFolders);
        // A batch folder holds copies alone; emptied, it is what a crash left of an operation.
        backups.rmdir(batch);
    }
}

} // namespace BackupBatch
