#pragma once

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "support/FileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

// Where the program keeps its data files, and the settings file as a test writes and reads it.

// The bookmarks file the program reads when the settings name no other.
inline QString defaultBookmarksPath()
{
    return platform::ColonPath::resolve(DataPaths::DefaultBookmarksFile);
}

inline QString settingsPath()
{
    return platform::ColonPath::resolve(DataPaths::SettingsFile);
}

// The settings file's 30 lines, empty but for these, numbered from 1 as in the file.
inline QList<QByteArray> blankSettings(const QMap<int, QByteArray> &lines = {})
{
    QList<QByteArray> all(30);
    for (auto it = lines.begin(); it != lines.end(); ++it)
        all[it.key() - 1] = it.value();
    return all;
}

// The settings file with these lines, each ended by LF.
inline void writeSettingsFile(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + '\n';
    writeFile(settingsPath(), bytes);
}

// The settings file's lines as the program wrote them: each ends in LF, so what follows the last LF is no line.
// Empty when there is no file.
inline QList<QByteArray> settingsOnDisk()
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    return lines;
}
