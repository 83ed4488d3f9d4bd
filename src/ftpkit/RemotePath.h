#pragma once

#include <QString>

namespace ftpkit {

// Slash-separated remote paths, as the socket builds the commands of a queue's steps.

// The text after the last "/", once one trailing "/" has been dropped.
QString lastPart(const QString &path);
// The folder and the name joined by one "/".
QString joinRemote(const QString &folder, const QString &name);
// The folder a path lies in: "/" for an item of the root, empty for a bare name.
QString folderOf(const QString &path);
// The path without trailing "/" (the root stays "/").
QString cleanRemote(QString path);

} // namespace ftpkit
