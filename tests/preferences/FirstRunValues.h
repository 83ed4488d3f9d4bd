#pragma once

#include <QString>
#include <QStringList>

// The settings' default bookmarks file, as the settings file holds it.
inline const QString defaultPartialPath = QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks");

// The golden values an immediate OK stores on a first run, in settings-file order from line 15 on
// (lines 15 to 30).
inline const QStringList firstRunValues = {
    "0",
    "OnStartup:NewConnection",
    "DownloadFolder:DownloadsFolder",
    "ShowDownloadInFinder:Off",
    "UploadInvisibleFiles:Off",
    "ServerNotifications:Window",
    "EnableRestore:Off",
    "10",
    "RestoreIgnoreFilesLargerThan:Off",
    "EnableUpdates:On",
    "UpdateNotifications:All",
    "KeepConnectionsAlive:Off",
    "UsePassiveMode:On",
    ":Tarvel Quenby Data:Tarvel Quenby Bookmarks",
    "ConfirmBeforeRemovingFiles:On",
    "ConfirmBeforeReplacingFiles:On",
};
