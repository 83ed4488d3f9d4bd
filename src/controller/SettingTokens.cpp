#include "controller/SettingTokens.h"

#include "platform/LeadingNumber.h"

namespace SettingTokens {

bool sameText(const QString &a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool opensConnectionAtStart(const QString &value)
{
    return value.isEmpty() || sameText(value, OnStartupNewConnection);
}

DownloadFolder downloadFolder(const QString &value)
{
    if (value.isEmpty() || sameText(value, DownloadFolderDownloads))
        return DownloadFolder::Downloads;
    if (sameText(value, DownloadFolderDesktop))
        return DownloadFolder::Desktop;
    if (sameText(value, DownloadFolderDocuments))
        return DownloadFolder::Documents;
    return DownloadFolder::None;
}

bool showsDownloadInFinder(const QString &value)
{
    return sameText(value, ShowDownloadInFinderOn);
}

bool notifiesInStrip(const QString &value)
{
    return sameText(value, ServerNotificationsSelf);
}

bool restoreEnabled(const QString &value)
{
    return sameText(value, EnableRestoreOn);
}

bool keepsConnectionsAlive(const QString &value)
{
    return sameText(value, KeepConnectionsAliveOn);
}

bool checksForUpdates(const QString &value)
{
    return !sameText(value, EnableUpdatesOff);
}

bool usesPassiveMode(const QString &value)
{
    return !sameText(value, UsePassiveModeOff);
}

bool confirmsRemoving(const QString &value)
{
    return !sameText(value, ConfirmBeforeRemovingFilesOff);
}

bool confirmsReplacing(const QString &value)
{
    return !sameText(value, ConfirmBeforeReplacingFilesOff);
}

int restoreDays(const QString &value)
{
    return platform::leadingNumber(value);
}

bool isValidRestoreDays(const QString &value)
{
    const int days = restoreDays(value);
    return !value.isEmpty() && days > 0 && days < 31;
}

} // namespace SettingTokens
