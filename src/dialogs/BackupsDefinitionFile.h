#pragma once

#include "platform/TextFileWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

// The backups definition file in the backups folder: a count line, then seven lines per backup record,
// oldest first. A session holds its records as read from here (Session::backups).
class BackupsDefinitionFile
{
public:
    enum Field { RemoteFolder, ItemName, BackupDate, ItemType, SizeText, CopyLocation, KeepUntil, FieldCount };
    // Some hundred thousand records, years of removals: a larger file is refused, never read into memory.
    static constexpr qint64 MaxSize = 64 * 1024 * 1024;

    // The file, once the backups folder is made, as its reader and writer make it first; empty when the
    // Preferences folder cannot be found.
    static QString path();

    // The records, FieldCount texts each: as many as the count line says, but none begun past the end of
    // the file (a record cut short there gets empty fields). A missing, unreadable or refused file (see
    // SmallFile) holds none; for one that is there, problem, when given, gets the sentence saying why.
    static QList<QStringList> read(const QString &path, QString *problem = nullptr);

    // Appends one record (FieldCount texts) right after the records readers take, and writes their number
    // plus one as the count, so the new record is always found; lines beyond them stay after it. The file
    // is replaced whole, private to the user; a failed write leaves it as it was. A file that exists but
    // cannot be read is never rewritten: that would lose every record in it.
    static platform::WriteResult append(const QString &path, const QStringList &record);
    // The same for several records, in their order, with one write: all of them or none.
    static platform::WriteResult appendAll(const QString &path, const QList<QStringList> &records);
};
