#include "dialogs/BackupsDefinitionFile.h"

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/CountedRecords.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

QString BackupsDefinitionFile::path()
{
    DataPaths::makeFolders();
    return platform::ColonPath::resolve(DataPaths::BackupsDefinition);
}

QList<QStringList> BackupsDefinitionFile::read(const QString &path)
{
    platform::LineReader reader(path);
    if (!reader.isOpen())
        return {};
    const int count = platform::leadingNumber(reader.readLine());
    return reader.readRecords(count, FieldCount);
}

bool BackupsDefinitionFile::append(const QString &path, const QStringList &record)
{
    return appendAll(path, { record });
}

bool BackupsDefinitionFile::appendAll(const QString &path, const QList<QStringList> &records)
{
    if (path.isEmpty())
        return false;
    platform::CountedRecords text;
    if (platform::CountedRecords::read(path, text) == platform::CountedRecords::Reading::Unreadable)
        return false;
    for (const QStringList &record : records) {
        QStringList fields = record.mid(0, FieldCount);
        while (fields.size() < FieldCount)
            fields.append(QString());
        text = text.appended(fields, FieldCount);
    }
    platform::TextFileWriter writer(path);
    text.writeTo(writer);
    return writer.commit();
}
