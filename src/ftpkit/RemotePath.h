#pragma once

#include <QString>

namespace ftpkit {

// Slash-separated remote paths, as the socket builds the commands of a queue's steps.

// The text after the last "/", once one trailing "/" has been dropped.
QString lastPart(const QString &path);
// The folder and the name joined by one "/".
QString joinRemote(const QString &folder, const QString &name);
// The path without trailing "/" (the root stays "/").
QString cleanRemote(QString path);

} // namespace ftpkit
