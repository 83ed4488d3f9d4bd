#pragma once

#include "controller/StoredSettings.h"

#include <QString>

// The settings file "My Settings" in the data folder (DataPaths::SettingsFile): the 30 stored values, one
// a line, known by their line alone.
class SettingsFile
{
public:
    // Reads the lines of the file into settings, the missing ones as empty, and counts this start in
    // LaunchTotal. False, with settings unchanged, when the file is missing or unreadable.
    static bool read(const QString &path, StoredSettings &settings);
    // Replaces the file whole with the 30 values; a value's line break is written as a blank so it
    // cannot shift the lines. False, with the old file in place, when it could not be written.
    static bool write(const QString &path, const StoredSettings &settings);
};
