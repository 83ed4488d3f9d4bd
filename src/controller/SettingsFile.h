#pragma once

#include "controller/StoredSettings.h"
#include "platform/TextFileWriter.h"

#include <QString>

// The settings file "My Settings" in the data folder (DataPaths::SettingsFile): the 30 stored values, one
// a line, known by their line alone.
class SettingsFile
{
public:
    // Thirty short values: no more is read, and thirty lines that do not end within it are no settings file.
    static constexpr qint64 MaxSize = 1024 * 1024;

    // Reads the lines of the file into settings, the missing ones as empty, and counts this start in
    // LaunchTotal. A larger file gives its first thirty lines when they end within MaxSize. False, with
    // settings unchanged, when the file is missing, unreadable or refused (see SmallFile); for one that is
    // there, problem, when given, gets the sentence saying why: such a file must not be written over.
    static bool read(const QString &path, StoredSettings &settings, QString *problem = nullptr);
    // Replaces the file whole with the 30 values; a value's line break is written as a blank so it
    // cannot shift the lines. On failure the old file stays in place.
    static platform::WriteResult write(const QString &path, const StoredSettings &settings);
};
