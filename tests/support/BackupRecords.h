#pragma once

#include <QString>
#include <QStringList>

// One backup record, its seven fields in the backups definition file's order; kept until long after any test
// runs, so no sweep removes it.
inline QStringList backupRecord(const QString &folder, const QString &name, const QString &date, const QString &type,
    const QString &size, const QString &copyLocation)
{
    return { folder, name, date, type, size, copyLocation, QStringLiteral("2030-01-01 00:00:00") };
}
