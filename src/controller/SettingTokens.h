#pragma once

#include <QLatin1String>
#include <QString>

// The preferences as they are stored: a token carries its own key and value ("EnableRestore:On").
// Readers compare the whole value with one token, ignoring letter case, and never split it at its
// colon; every other value, the empty one included, means the setting's default. These functions are
// the one place that says what each stored value means.
namespace SettingTokens {

// Written with exactly this letter case; the start-up key differs between its tokens.
inline constexpr QLatin1String OnStartupNewConnection { "OnStartup:NewConnection" };
inline constexpr QLatin1String OnStartUpShowBookmarks { "OnStartUp:ShowBookmarks" };
inline constexpr QLatin1String OnStartUpOff { "OnStartUp:Off" };
inline constexpr QLatin1String DownloadFolderDownloads { "DownloadFolder:DownloadsFolder" };
inline constexpr QLatin1String DownloadFolderDesktop { "DownloadFolder:DesktopFolder" };
inline constexpr QLatin1String DownloadFolderDocuments { "DownloadFolder:DocumentsFolder" };
inline constexpr QLatin1String ShowDownloadInFinderOn { "ShowDownloadInFinder:On" };
inline constexpr QLatin1String ShowDownloadInFinderOff { "ShowDownloadInFinder:Off" };
inline constexpr QLatin1String UploadInvisibleFilesOn { "UploadInvisibleFiles:On" };
inline constexpr QLatin1String UploadInvisibleFilesOff { "UploadInvisibleFiles:Off" };
inline constexpr QLatin1String ServerNotificationsWindow { "ServerNotifications:Window" };
inline constexpr QLatin1String ServerNotificationsSelf { "ServerNotifications:Self" };
inline constexpr QLatin1String EnableRestoreOn { "EnableRestore:On" };
inline constexpr QLatin1String EnableRestoreOff { "EnableRestore:Off" };
inline constexpr QLatin1String RestoreIgnoreFilesLargerThanOn { "RestoreIgnoreFilesLargerThan:On" };
inline constexpr QLatin1String RestoreIgnoreFilesLargerThanOff { "RestoreIgnoreFilesLargerThan:Off" };
inline constexpr QLatin1String EnableUpdatesOn { "EnableUpdates:On" };
inline constexpr QLatin1String EnableUpdatesOff { "EnableUpdates:Off" };
inline constexpr QLatin1String UpdateNotificationsAll { "UpdateNotifications:All" };
inline constexpr QLatin1String UpdateNotificationsMajor { "UpdateNotifications:Major" };
inline constexpr QLatin1String KeepConnectionsAliveOn { "KeepConnectionsAlive:On" };
inline constexpr QLatin1String KeepConnectionsAliveOff { "KeepConnectionsAlive:Off" };
inline constexpr QLatin1String UsePassiveModeOn { "UsePassiveMode:On" };
inline constexpr QLatin1String UsePassiveModeOff { "UsePassiveMode:Off" };
inline constexpr QLatin1String ConfirmBeforeRemovingFilesOn { "ConfirmBeforeRemovingFiles:On" };
inline constexpr QLatin1String ConfirmBeforeRemovingFilesOff { "ConfirmBeforeRemovingFiles:Off" };
inline constexpr QLatin1String ConfirmBeforeReplacingFilesOn { "ConfirmBeforeReplacingFiles:On" };
inline constexpr QLatin1String ConfirmBeforeReplacingFilesOff { "ConfirmBeforeReplacingFiles:Off" };

// The program's string equality: letter case does not count.
bool sameText(const QString &a, QLatin1String b);

// prefs_OnStartUp: a connection pair opens at start for the new-connection token or an empty value.
bool opensConnectionAtStart(const QString &value);

enum class DownloadFolder { Downloads, Desktop, Documents, None };
// prefs_DownloadFolder: empty means the home folder's Downloads; an unknown value downloads nothing.
DownloadFolder downloadFolder(const QString &value);

// Settings that act only on their "On" (or, for notifications, "Self") token.
bool showsDownloadInFinder(const QString &value);
bool notifiesInStrip(const QString &value);
bool restoreEnabled(const QString &value);
bool keepsConnectionsAlive(const QString &value);

// Settings that act unless they hold their "Off" token.
bool checksForUpdates(const QString &value);
bool usesPassiveMode(const QString &value);
bool confirmsRemoving(const QString &value);
bool confirmsReplacing(const QString &value);

// prefs_RestoreMaxFiles as whole days: the number the text begins with, 0 for none.
int restoreDays(const QString &value);
// The days a preferences window shows and stores: not empty, and its number from 1 to 30.
bool isValidRestoreDays(const QString &value);

} // namespace SettingTokens
