#pragma once

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>

// Files as a test reads and writes them, byte for byte, and where the program keeps its own.

// A file's bytes; "<missing>" when it cannot be read, so a missing file never passes for an empty one.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A file with these bytes and nothing else, its folders made.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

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
    writeBytes(settingsPath(), bytes);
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
