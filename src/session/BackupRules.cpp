#include "session/BackupRules.h"

#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPModule.h"
#include "platform/DateText.h"
#include "platform/LeftoverFiles.h"

#include <QFile>
#include <algorithm>

namespace BackupRules {

namespace {

constexpr int MaxRestoreDays = 36500;

} // namespace

BackupTimes backupTimes(const QDateTime &now, int restoreDays)
{
    const int days = std::clamp(restoreDays, 0, MaxRestoreDays);
    BackupTimes times;
    times.dateText = platform::dateText(now);
    times.keepUntilText = platform::dateText(now.addDays(days));
    times.batchStamp = QString(times.dateText).replace(QLatin1Char(':'), QLatin1Char('-'));
    return times;
}

BackupRecord backupRecord(
    const ftpkit::FTPListItem &item, const QString &remoteFolder, const BackupTimes &times, const QString &copyLocation)
{
    return { remoteFolder, item.Name, times.dateText, item.Type(), ftpkit::FormatBytes(item.Size), copyLocation,
        times.keepUntilText };
}

std::optional<ftpkit::FTPListItem> replacedItem(const QList<ftpkit::FTPListItem> &rows, const QString &name)
{
    std::optional<ftpkit::FTPListItem> match;
    for (const ftpkit::FTPListItem &row : rows) {
        if (row.Name.compare(name, Qt::CaseInsensitive) == 0)
            match = row;
    }
    return match;
}

QString numberedName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    return LocalName::cutToBytes(name, LocalName::MaxBytes - LocalName::storedBytes(suffix)) + suffix;
}

QString BatchNames::take(const QString &name)
{
    for (int n = 1;; ++n) {
        const QString candidate = numberedName(name, n);
        if (!m_taken.contains(candidate)
            && !platform::LeftoverFiles::matches(
                QFile::encodeName(candidate).constData(), ftpkit::FTPDownloadTarget::PartialPrefix)) {
            m_taken.insert(candidate);
            return candidate;
        }
    }
}

QString copyLocation(const QString &backupsLocation, const QString &batchName, const QString &copyName)
{
    return backupsLocation + batchName + QLatin1Char(':')
        + QString(copyName).replace(QLatin1Char(':'), QLatin1Char('/'));
}

QString copyPath(const QString &backupsFolder, const QString &batchName, const QString &copyName)
{
    if (backupsFolder.isEmpty() || !isLocalName(batchName) || !isLocalName(copyName))
        return QString();
    return backupsFolder + QLatin1Char('/') + batchName + QLatin1Char('/') + copyName;
}

QString partialCopyPath(const QString &backupsFolder, const QString &batchName, int n)
{
    return backupsFolder + QLatin1Char('/') + batchName + QLatin1Char('/')
        + QLatin1String(ftpkit::FTPDownloadTarget::PartialPrefix)
        + QString::number(n).rightJustified(platform::LeftoverFiles::Letters, QLatin1Char('0'));
}

} // namespace BackupRules
