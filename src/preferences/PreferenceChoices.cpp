#include "preferences/PreferenceChoices.h"

#include "controller/SettingTokens.h"
#include "platform/LeadingNumber.h"

#include <array>

using SettingTokens::sameText;
namespace Tokens = SettingTokens;

namespace {

// Each group's tokens in the order of its buttons or items.
const std::array<QLatin1String, 3> startupTokens
    = { Tokens::OnStartupNewConnection, Tokens::OnStartUpShowBookmarks, Tokens::OnStartUpOff };
const std::array<QLatin1String, 3> downloadFolderTokens
    = { Tokens::DownloadFolderDownloads, Tokens::DownloadFolderDesktop, Tokens::DownloadFolderDocuments };
const std::array<QLatin1String, 2> serverNotificationTokens
    = { Tokens::ServerNotificationsWindow, Tokens::ServerNotificationsSelf };
const std::array<QLatin1String, 2> updateNotificationTokens
    = { Tokens::UpdateNotificationsAll, Tokens::UpdateNotificationsMajor };

// The index of the token the value matches; `unmatched` when it matches none.
template<std::size_t N> int indexOf(const QString &value, const std::array<QLatin1String, N> &tokens, int unmatched)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (sameText(value, tokens[i]))
            return int(i);
    }
    return unmatched;
}

// A box with an "On" and an "Off" token: each ticks or unticks it, anything else leaves it.
bool ticked(const QString &value, QLatin1String on, QLatin1String off, bool unmatched)
{
    if (sameText(value, on))
        return true;
    if (sameText(value, off))
        return false;
    return unmatched;
}

QString token(bool on, QLatin1String onToken, QLatin1String offToken)
{
    return on ? QString(onToken) : QString(offToken);
}

template<std::size_t N> void storeChosen(QString &setting, int index, const std::array<QLatin1String, N> &tokens)
{
    if (index >= 0 && index < int(N))
        setting = tokens[std::size_t(index)];
}

} // namespace

namespace PreferenceChoiceRules {

PreferenceChoices shown(const StoredSettings &s, const QString &defaultBookmarksFile)
{
    PreferenceChoices c;
    c.startup = indexOf(s.prefs_OnStartUp, startupTokens, c.startup);
    c.downloadFolder = indexOf(s.prefs_DownloadFolder, downloadFolderTokens, c.downloadFolder);
    c.showInFinder = ticked(
        s.prefs_ShowDownloadInFinder, Tokens::ShowDownloadInFinderOn, Tokens::ShowDownloadInFinderOff, c.showInFinder);
    c.uploadInvisibleItems = ticked(s.prefs_UploadInvisibleFiles, Tokens::UploadInvisibleFilesOn,
        Tokens::UploadInvisibleFilesOff, c.uploadInvisibleItems);
    c.serverNotifications = indexOf(s.prefs_ServerNotifications, serverNotificationTokens, c.serverNotifications);
    c.enableRestore = Tokens::restoreEnabled(s.prefs_EnableRestore);
    if (Tokens::isValidRestoreDays(s.prefs_RestoreMaxFiles))
        c.restoreDays = s.prefs_RestoreMaxFiles;
    c.ignoreFilesLargerThan = sameText(s.prefs_RestoreIgnoreFilesLargerThan, Tokens::RestoreIgnoreFilesLargerThanOn);
    c.checkForUpdates = Tokens::checksForUpdates(s.prefs_CheckForUpdates);
    c.updateNotifications = indexOf(s.prefs_UpdateNotifications, updateNotificationTokens, c.updateNotifications);
    c.keepConnectionsAlive = ticked(s.prefs_KeepConnectionsAlive, Tokens::KeepConnectionsAliveOn,
        Tokens::KeepConnectionsAliveOff, c.keepConnectionsAlive);
    c.usePassiveMode
        = ticked(s.prefs_UsePassiveMode, Tokens::UsePassiveModeOn, Tokens::UsePassiveModeOff, c.usePassiveMode);
    c.bookmarksFile = s.prefs_BookmarksFile.isEmpty() ? defaultBookmarksFile : s.prefs_BookmarksFile;
    c.confirmRemoving = ticked(s.prefs_ConfirmBeforeRemovingFiles, Tokens::ConfirmBeforeRemovingFilesOn,
        Tokens::ConfirmBeforeRemovingFilesOff, c.confirmRemoving);
    c.confirmReplacing = ticked(s.prefs_ConfirmBeforeReplacingFiles, Tokens::ConfirmBeforeReplacingFilesOn,
        Tokens::ConfirmBeforeReplacingFilesOff, c.confirmReplacing);
    return c;
}

StoredSettings stored(StoredSettings s, const PreferenceChoices &c)
{
    s.MyCurrentPreferencesPagePanel = QString::number(c.pane);
    storeChosen(s.prefs_OnStartUp, c.startup, startupTokens);
    storeChosen(s.prefs_DownloadFolder, c.downloadFolder, downloadFolderTokens);
    s.prefs_ShowDownloadInFinder
        = token(c.showInFinder, Tokens::ShowDownloadInFinderOn, Tokens::ShowDownloadInFinderOff);
    s.prefs_UploadInvisibleFiles
        = token(c.uploadInvisibleItems, Tokens::UploadInvisibleFilesOn, Tokens::UploadInvisibleFilesOff);
    storeChosen(s.prefs_ServerNotifications, c.serverNotifications, serverNotificationTokens);
    s.prefs_EnableRestore = token(c.enableRestore, Tokens::EnableRestoreOn, Tokens::EnableRestoreOff);
    if (Tokens::isValidRestoreDays(c.restoreDays))
        s.prefs_RestoreMaxFiles = c.restoreDays;
    s.prefs_RestoreIgnoreFilesLargerThan = token(
        c.ignoreFilesLargerThan, Tokens::RestoreIgnoreFilesLargerThanOn, Tokens::RestoreIgnoreFilesLargerThanOff);
    s.prefs_CheckForUpdates = token(c.checkForUpdates, Tokens::EnableUpdatesOn, Tokens::EnableUpdatesOff);
    // Anything but the first button is "Major", also no button at all.
    s.prefs_UpdateNotifications = c.updateNotifications == 0 ? QString(Tokens::UpdateNotificationsAll)
                                                             : QString(Tokens::UpdateNotificationsMajor);
    s.prefs_KeepConnectionsAlive
        = token(c.keepConnectionsAlive, Tokens::KeepConnectionsAliveOn, Tokens::KeepConnectionsAliveOff);
    s.prefs_UsePassiveMode = token(c.usePassiveMode, Tokens::UsePassiveModeOn, Tokens::UsePassiveModeOff);
    if (!c.bookmarksFile.isEmpty())
        s.prefs_BookmarksFile = c.bookmarksFile;
    s.prefs_ConfirmBeforeRemovingFiles
        = token(c.confirmRemoving, Tokens::ConfirmBeforeRemovingFilesOn, Tokens::ConfirmBeforeRemovingFilesOff);
    s.prefs_ConfirmBeforeReplacingFiles
        = token(c.confirmReplacing, Tokens::ConfirmBeforeReplacingFilesOn, Tokens::ConfirmBeforeReplacingFilesOff);
    return s;
}

int savedPane(const QString &saved)
{
    return platform::leadingNumber(saved);
}

bool reselectsSavedPane(const QString &saved)
{
    return !saved.isEmpty() && saved != QLatin1String("0");
}

int paneToPress(const QString &saved)
{
    for (int pane = 1; pane <= 3; ++pane) {
        if (saved == QString::number(pane))
            return pane;
    }
    return -1;
}

} // namespace PreferenceChoiceRules
