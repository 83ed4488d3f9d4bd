#pragma once

#include "dialogs/BackupsDefinitionFile.h"

#include <QList>
#include <QString>

// What the restore window offers from a session's backup records: the items of the folder shown that have backups, then
// the versions of one item. Folders and names compare letter case aside, as every comparison of the program does.
namespace RestoreChoices {

struct Item
{
    QString name;
    QString type;
};

struct Version
{
    QString name;
    QString size;
    QString date;
    QString type;
    QString copyLocation;
};

// Whether a record's remote folder is the folder shown.
bool isRecordOf(const QString &recordFolder, const QString &shownFolder);

// One item per name among the records of the folder, in the order of each name's oldest record.
QList<Item> items(const QList<BackupRecord> &records, const QString &shownFolder);

// Every record of that item in the folder, oldest first.
QList<Version> versions(const QList<BackupRecord> &records, const QString &shownFolder, const QString &name);

// A file's row shows the document picture; folders, links and unknown kinds the folder picture.
bool isDocument(const QString &type);

} // namespace RestoreChoices
