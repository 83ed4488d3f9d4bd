#pragma once

#include "controller/StoredSettings.h"

#include <QString>

// The settings file "My Settings" in the data folder: the 30 stored values, one a line, known by their
// line alone. Also the data folder and its "Backups" folder, which the reading makes.
class SettingsFile
{
public:
    // Colon paths below the Preferences folder.
    static inline const QString DataFolder = QStringLiteral("Tarvel Quenby Data");
    static inline const QString BackupsFolder = QStringLiteral(":Tarvel Quenby Data:Backups");
    static inline const QString SettingsPath = QStringLiteral(":Tarvel Quenby Data:My Settings");

    // Makes the data folder and its backups folder, private to the user; existing ones are kept (and
    // made private). False when either is missing afterwards.
    static bool makeDataFolders();

    // Reads the lines of the file into settings, the missing ones as empty, and counts this start in
    // LaunchTotal. False, with settings unchanged, when the file is missing or unreadable.
    static bool read(const QString &path, StoredSettings &settings);
    // Replaces the file whole with the 30 values; a value's line break is written as a blank so it
    // cannot shift the lines. False, with the old file in place, when it could not be written.
    static bool write(const QString &path, const StoredSettings &settings);
};
