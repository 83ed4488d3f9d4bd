#include "dialogs/RestoreChoices.h"

#include "dialogs/BackupsDefinitionFile.h"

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

QList<Item> items(const QList<QStringList> &records, const QString &shownFolder)
{
    QList<Item> found;
    for (const QStringList &record : records) {
        if (!isRecordOf(record.value(BackupsDefinitionFile::RemoteFolder), shownFolder))
            continue;
        const QString name = record.value(BackupsDefinitionFile::ItemName);
        const bool listed
            = std::any_of(found.begin(), found.end(), [&name](const Item &item) { return sameText(item.name, name); });
        if (!listed)
            found.append({ name, record.value(BackupsDefinitionFile::ItemType) });
    }
    return found;
}

QList<Version> versions(const QList<QStringList> &records, const QString &shownFolder, const QString &name)
{
    QList<Version> found;
    for (const QStringList &record : records) {
        if (!isRecordOf(record.value(BackupsDefinitionFile::RemoteFolder), shownFolder)
            || !sameText(record.value(BackupsDefinitionFile::ItemName), name))
            continue;
        found.append({ record.value(BackupsDefinitionFile::ItemName), record.value(BackupsDefinitionFile::SizeText),
            record.value(BackupsDefinitionFile::BackupDate), record.value(BackupsDefinitionFile::ItemType),
            record.value(BackupsDefinitionFile::CopyLocation) });
    }
    return found;
}

bool isDocument(const QString &type)
{
    return sameText(type, QStringLiteral("file"));
}

} // namespace RestoreChoices
