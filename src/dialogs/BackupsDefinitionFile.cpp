#include "dialogs/BackupsDefinitionFile.h"

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/CountedRecords.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

QString BackupsDefinitionFile::path()
{
    DataPaths::makeFolders();
    return platform::ColonPath::resolve(DataPaths::BackupsDefinition);
}

QList<QStringList> BackupsDefinitionFile::read(const QString &path, QString *problem)
{
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    if (!file.isRead()) {
        if (problem && file.existsUnread())
            *problem = file.problem(path);
        return {};
    }
    platform::LineReader reader = platform::LineReader::fromBytes(file.bytes);
    const int count = platform::leadingNumber(reader.readLine());
    return reader.readRecords(count, FieldCount);
}

platform::WriteResult BackupsDefinitionFile::append(const QString &path, const QStringList &record)
{
    return appendAll(path, { record });
}

platform::WriteResult BackupsDefinitionFile::appendAll(const QString &path, const QList<QStringList> &records)
{
    if (path.isEmpty())
        return platform::WriteResult::failed(QStringLiteral("the backups folder could not be found"));
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    platform::CountedRecords text;
    if (platform::CountedRecords::read(file, text) == platform::CountedRecords::Reading::Unreadable)
        return platform::WriteResult::failed(QStringLiteral("it could not be read first (%1)").arg(file.why));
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
