#pragma once

#include <QString>

// Where the program keeps its data: colon paths below the user's Preferences folder, as every reader and
// writer names them (platform::ColonPath resolves them).
namespace DataPaths {

inline const QString DataFolder = QStringLiteral("Tarvel Quenby Data");
inline const QString BackupsFolder = QStringLiteral(":Tarvel Quenby Data:Backups");
// The backups folder as the session's backup copy locations begin.
inline const QString BackupsLocation = QStringLiteral(":Tarvel Quenby Data:Backups:");
inline const QString SettingsFile = QStringLiteral(":Tarvel Quenby Data:My Settings");
// The bookmarks file when the settings name no other.
inline const QString DefaultBookmarksFile = QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks");
inline const QString BackupsDefinition = QStringLiteral(":Tarvel Quenby Data:Backups:Backups_Definition");
// Where the update check finds another server than its built-in one; the user writes it.
inline const QString UpdateServerFile = QStringLiteral(":Tarvel Quenby Data:Update Server");

// Makes the data folder and its backups folder, private to the user; existing ones are kept (and made
// private). False when either is missing afterwards.
[[nodiscard]] bool makeFolders();

} // namespace DataPaths
