#pragma once

#include "dialogs/BackupsDefinitionFile.h"

#include <QString>
#include <ostream>

// One backup record; kept until long after any test runs, so no sweep removes it.
inline BackupRecord backupRecord(const QString &folder, const QString &name, const QString &date, const QString &type,
    const QString &size, const QString &copyLocation)
{
    return { folder, name, date, type, size, copyLocation, QStringLiteral("2030-01-01 00:00:00") };
}

// Readable records in test failure messages.
inline void PrintTo(const BackupRecord &record, std::ostream *out)
{
    *out << '{';
    const QString fields[] = { record.remoteFolder, record.itemName, record.backupDate, record.itemType,
        record.sizeText, record.copyLocation, record.keepUntil };
    for (const QString &field : fields)
        *out << (&field == fields ? "\"" : ", \"") << field.toStdString() << '"';
    *out << '}';
}
