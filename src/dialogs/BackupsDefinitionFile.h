#pragma once

#include "platform/TextFileWriter.h"

#include <QList>
#include <QString>

// One backup record: an item a removal or a replacing upload took from the server, and its local copy.
struct BackupRecord
{
    QString remoteFolder; // the folder the item was in
    QString itemName;
    QString backupDate; // when the copy was made, as every date is written
    QString itemType; // as the listing gave it: a file, a folder or a link
    QString sizeText; // the size as shown
    QString copyLocation; // a colon path below the Preferences folder
    QString keepUntil; // the date after which restore lets the copy go

    bool operator==(const BackupRecord &other) const = default;
};

// The backups definition file in the backups folder: a count line, then seven lines per backup record,
// oldest first. A session holds its records as read from here (Session::backups).
class BackupsDefinitionFile
{
public:
    // One line per field of a BackupRecord, in the order it declares them.
    static constexpr int LinesPerRecord = 7;
    // Some hundred thousand records, years of removals: a larger file is refused, never read into memory.
    static constexpr qint64 MaxSize = 64 * 1024 * 1024;

    // The file in the backups folder; empty when the Preferences folder cannot be found. The folder is
    // made by the start and by each operation that writes records (DataPaths::makeFolders), not here.
    static QString path();

    // The records: as many as the count line says, but none begun past the end of the file (a record cut
    // short there gets empty fields). A line that is not UTF-8 reads with replacement characters. A missing,
    // unreadable or refused file (see SmallFile) holds none; for one that is there, problem, when given, gets
    // the sentence saying why.
    static QList<BackupRecord> read(const QString &path, QString *problem = nullptr);

    // Appends one record right after the records readers take, and writes their number plus one as the
    // count, so the new record is always found; lines beyond them stay after it, and every old line keeps
    // its bytes. The file is replaced whole, private to the user; a failed write leaves it as it was. A file
    // that exists but cannot be read is never rewritten: that would lose every record in it.
    static platform::WriteResult append(const QString &path, const BackupRecord &record);
    // The same for several records, in their order, with one write: all of them or none.
    static platform::WriteResult appendAll(const QString &path, const QList<BackupRecord> &records);
    // Takes records out again, one for each given, with one write that keeps every other line's bytes; a
    // record not found is left out. A file that exists but cannot be read is never rewritten.
    static platform::WriteResult remove(const QString &path, const QList<BackupRecord> &records);
};
