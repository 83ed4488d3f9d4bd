#include "dialogs/BackupsDefinitionFile.h"

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"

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
