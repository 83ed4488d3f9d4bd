#pragma once

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
