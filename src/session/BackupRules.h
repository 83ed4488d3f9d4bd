#pragma once

#include "dialogs/BackupsDefinitionFile.h"
#include "ftpkit/FTPListItem.h"
#include "session/LocalName.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The rules of backup copies and records that need no window: what an operation fixes at its start, the
// record of an item, and the local names of its copies. A backup copy never lands outside its batch folder,
// whatever name the server gave the item.
namespace BackupRules {

// What a remove or upload operation fixes once, at its start.
struct BackupTimes
{
    QString dateText; // the start, as every date is written
    QString keepUntilText; // the start plus the days restore keeps copies
    QString batchStamp; // the date text with every ":" made "-": a folder name
};
// Days below 0 count as 0; more than a century is cut to one, so the date stays a date.
BackupTimes backupTimes(const QDateTime &now, int restoreDays);

// The record of a listed item whose copy is at copyLocation.
BackupRecord backupRecord(const ftpkit::FTPListItem &item, const QString &remoteFolder, const BackupTimes &times,
    const QString &copyLocation);

// The listed item an upload under name replaces: the last row whose name equals it, letter case aside
// (a server that ignores case replaces it too).
std::optional<ftpkit::FTPListItem> replacedItem(const QList<ftpkit::FTPListItem> &rows, const QString &name);

// Whether a name can be one file name in a local folder.
using LocalName::isLocalName;

// The n-th of a series of names: "name" for 1, "name (2)" for 2, and so on. A name too long for the suffix
// loses characters at its end so that the result still fits in 255 bytes.
QString numberedName(const QString &name, int n);

// The copy names within one batch folder: each item gets its own name, the first of its series still free
// ("a.txt", then "a.txt (2)"), so no copy overwrites another. A name of the partial downloads' pattern is
// never a copy's: the sweep at start would take it for what a crash left.
class BatchNames
{
public:
    QString take(const QString &name);

private:
    QSet<QString> m_taken;
};

// The copy's location as the records hold it: a colon path below the Preferences folder. A ":" in the name
// is a character of the name, so it is written as "/", which the colon path resolver turns back into ":".
QString copyLocation(const QString &backupsLocation, const QString &batchName, const QString &copyName);

// The copy's file: batch folder and copy name below the backups folder, each one checked local name.
// Empty when either is not one, so nothing is written outside the batch folder.
QString copyPath(const QString &backupsFolder, const QString &batchName, const QString &copyName);

// Where the batch's n-th copy of a folder comes down before it is whole: a name of the partial downloads'
// pattern (FTPDownloadTarget::PartialPrefix), which no copy name takes, so the sweep at start removes what a
// crash left of it.
QString partialCopyPath(const QString &backupsFolder, const QString &batchName, int n);

} // namespace BackupRules
