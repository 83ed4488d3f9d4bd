#pragma once

#include <QString>
#include <array>

// The controller's values that outlive a run: the preferences as setting tokens, the last connection,
// the shared size and column widths of session windows, the skipped update version, the last
// preferences pane and the launch count. Every value is text, also the numbers; each starts empty.
struct StoredSettings
{
    QString tempconnectionhost;
    QString tempconnectionusername;
    QString tempconnectionpasswrd;
    QString tempconnectiontype;
    QString tempconnectionport;
    QString sessionwinwidth;
    QString sessionwinheight;
    QString sessioncolumn1width;
    QString sessioncolumn2width;
    QString sessioncolumn3width;
    QString sessioncolumn4width;
    QString tempconnectioninitialpath;
    QString prefs_CheckForUpdates;
    QString prefs_OnStartUp;
    QString prefs_DownloadFolder;
    QString prefs_ShowDownloadInFinder;
    QString prefs_UploadInvisibleFiles;
    QString prefs_ServerNotifications;
    QString prefs_EnableRestore;
    QString prefs_RestoreMaxFiles;
    QString prefs_RestoreIgnoreFilesLargerThan;
    QString prefs_UpdateNotifications;
    QString prefs_KeepConnectionsAlive;
    QString prefs_UsePassiveMode;
    QString prefs_BookmarksFile;
    QString SkipVersionNumber;
    QString prefs_ConfirmBeforeRemovingFiles;
    QString prefs_ConfirmBeforeReplacingFiles;
    QString MyCurrentPreferencesPagePanel;
    QString LaunchTotal;

    bool operator==(const StoredSettings &) const = default;
};

using StoredSetting = QString StoredSettings::*;

// The settings file's lines, in file order: a value is known by its line alone, so the reader and
// the writer share this one table. The order is the file's, not the declaration's.
inline constexpr std::array<StoredSetting, 30> settingsFileLines = {
    &StoredSettings::tempconnectionhost,
    &StoredSettings::tempconnectionpasswrd,
    &StoredSettings::tempconnectionport,
    &StoredSettings::tempconnectionusername,
    &StoredSettings::tempconnectiontype,
    &StoredSettings::sessionwinheight,
    &StoredSettings::sessionwinwidth,
    &StoredSettings::sessioncolumn1width,
    &StoredSettings::sessioncolumn2width,
    &StoredSettings::sessioncolumn3width,
    &StoredSettings::sessioncolumn4width,
    &StoredSettings::tempconnectioninitialpath,
    &StoredSettings::LaunchTotal,
    &StoredSettings::SkipVersionNumber,
    &StoredSettings::MyCurrentPreferencesPagePanel,
    &StoredSettings::prefs_OnStartUp,
    &StoredSettings::prefs_DownloadFolder,
    &StoredSettings::prefs_ShowDownloadInFinder,
    &StoredSettings::prefs_UploadInvisibleFiles,
    &StoredSettings::prefs_ServerNotifications,
    &StoredSettings::prefs_EnableRestore,
    &StoredSettings::prefs_RestoreMaxFiles,
    &StoredSettings::prefs_RestoreIgnoreFilesLargerThan,
    &StoredSettings::prefs_CheckForUpdates,
    &StoredSettings::prefs_UpdateNotifications,
    &StoredSettings::prefs_KeepConnectionsAlive,
    &StoredSettings::prefs_UsePassiveMode,
    &StoredSettings::prefs_BookmarksFile,
    &StoredSettings::prefs_ConfirmBeforeRemovingFiles,
    &StoredSettings::prefs_ConfirmBeforeReplacingFiles,
};

// The values the preferences window edits and stores at its OK: every preference and the pane shown last.
inline constexpr std::array<StoredSetting, 16> preferencesWindowValues = {
    &StoredSettings::prefs_CheckForUpdates,
    &StoredSettings::prefs_OnStartUp,
    &StoredSettings::prefs_DownloadFolder,
    &StoredSettings::prefs_ShowDownloadInFinder,
    &StoredSettings::prefs_UploadInvisibleFiles,
    &StoredSettings::prefs_ServerNotifications,
    &StoredSettings::prefs_EnableRestore,
    &StoredSettings::prefs_RestoreMaxFiles,
    &StoredSettings::prefs_RestoreIgnoreFilesLargerThan,
    &StoredSettings::prefs_UpdateNotifications,
    &StoredSettings::prefs_KeepConnectionsAlive,
    &StoredSettings::prefs_UsePassiveMode,
    &StoredSettings::prefs_BookmarksFile,
    &StoredSettings::prefs_ConfirmBeforeRemovingFiles,
    &StoredSettings::prefs_ConfirmBeforeReplacingFiles,
    &StoredSettings::MyCurrentPreferencesPagePanel,
};
