#pragma once

#include "ftpkit/FTPQueue.h"
#include "session/LocalName.h"

#include <QString>
#include <QStringList>

// Where downloads land on the local disk. A remote name is outside input: it becomes a local name only as
// one checked path component, and every target lies directly inside the folder it was made for.
namespace DownloadRules {

// The folders a download setting can name.
struct Places
{
    QString downloads;
    QString desktop;
    QString documents;
};

// The folder the Download command writes into, by the setting prefs_DownloadFolder (empty means the
// Downloads folder); empty for a value that names no folder.
QString downloadFolder(const QString &setting, const Places &places);

// Whether a remote name can be one local file name; blanks and ":" are ordinary characters here.
using LocalName::isLocalName;

// The path of a remote item inside folder, under its own name; empty when the name cannot be a local name
// or the folder is not an absolute path.
QString localTarget(const QString &folder, const QString &remoteName);

// Save As: with one row the chosen path itself; with several, each row under its own name inside the
// chosen file's folder (one path for all would keep only the last). Empty when there is no usable target.
QString saveAsTarget(const QString &chosenPath, const QString &remoteName, bool severalRows);

// The file name a save dialog suggests for a row: one local name made from the remote one ("/" becomes
// ":", NUL goes, cut to 255 bytes at a character's end); empty when nothing usable is left.
QString saveAsSuggestedName(const QString &remoteName);

// One line for each download of a queue that has run and failed: the name of the row it was made for
// (names holds one for each item, in order) and why.
QStringList failures(const QStringList &names, const ftpkit::FTPQueue &queue);

} // namespace DownloadRules
