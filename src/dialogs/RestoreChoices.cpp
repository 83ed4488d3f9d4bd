#include "dialogs/RestoreChoices.h"

#include <algorithm>

namespace RestoreChoices {

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isRecordOf(const QString &recordFolder, const QString &shownFolder)
{
    return sameText(recordFolder, shownFolder);
}

QList<Item> items(const QList<BackupRecord> &records, const QString &shownFolder)
{
    QList<Item> found;
    for (const BackupRecord &record : records) {
        if (!isRecordOf(record.remoteFolder, shownFolder))
            continue;
        const QString &name = record.itemName;
        const bool listed
            = std::any_of(found.begin(), found.end(), [&name](const Item &item) { return sameText(item.name, name); });
        if (!listed)
            found.append({ name, record.itemType });
    }
    return found;
}

QList<Version> versions(const QList<BackupRecord> &records, const QString &shownFolder, const QString &name)
{
    QList<Version> found;
    for (const BackupRecord &record : records) {
        if (!isRecordOf(record.remoteFolder, shownFolder) || !sameText(record.itemName, name))
            continue;
        found.append({ record.itemName, record.sizeText, record.backupDate, record.itemType, record.copyLocation });
    }
    return found;
}

bool isDocument(const QString &type)
{
    return sameText(type, QStringLiteral("file"));
}

} // namespace RestoreChoices
