#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The backups definition file in the backups folder: a count line, then seven lines per backup record,
// oldest first. A record's seven fields are also the columns of a session's BackupsList.
class BackupsDefinitionFile
{
public:
    enum Field { RemoteFolder, ItemName, BackupDate, ItemType, SizeText, CopyLocation, KeepUntil, FieldCount };

    // The file, once the backups folder is made, as its reader and writer make it first; empty when the
    // Preferences folder cannot be found.
    static QString path();

    // The records, FieldCount texts each: as many as the count line says, but none begun past the end of
    // the file (a record cut short there gets empty fields). A missing or unreadable file holds none.
    static QList<QStringList> read(const QString &path);
};
