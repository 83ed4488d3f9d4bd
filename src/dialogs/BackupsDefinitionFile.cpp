/*
 * Reads the backups definition file, adds records to it and takes records out of it. The file
 * holds a count line and then seven lines per record. Reading goes through SmallFile, which caps
 * the size, and LineReader. Each write first reads the current file into CountedRecords, builds a
 * changed copy and replaces the file with one TextFileWriter commit. A write refuses to go on when
 * the file exists but could not be read.
 */
#include "dialogs/BackupsDefinitionFile.h"

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/CountedRecords.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

#include <QStringList>

namespace {

// Fields map to lines by position only, so this order and the indexes in recordOf must stay the
// same.
QStringList linesOf(const BackupRecord &record)
{
    return { record.remoteFolder, record.itemName, record.backupDate, record.itemType, record.sizeText,
        record.copyLocation, record.keepUntil };
}

// The reader gives every record all its lines: a record cut short at the end of the file gets "" for the rest.
BackupRecord recordOf(const QStringList &lines)
{
    return { lines.at(0), lines.at(1), lines.at(2), lines.at(3), lines.at(4), lines.at(5), lines.at(6) };
}

} // namespace

QString BackupsDefinitionFile::path()
{
    return platform::ColonPath::resolve(DataPaths::BackupsDefinition);
}

QList<BackupRecord> BackupsDefinitionFile::read(const QString &path, QString *problem)
{
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    if (!file.isRead()) {
        // A file that is simply not there is not a problem: problem is filled only when the file
        // exists but was not read.
        if (problem && file.existsUnread())
            *problem = file.problem(path);
        return {};
    }
    platform::LineReader reader = platform::LineReader::fromBytes(file.bytes);
    // The count line caps how many seven-line records readRecords takes, whatever else follows in
    // the file.
    const int count = platform::leadingNumber(reader.readLine());
    QList<BackupRecord> records;
    for (const QStringList &lines : reader.readRecords(count, LinesPerRecord))
        records.append(recordOf(lines));
    return records;
}

platform::WriteResult BackupsDefinitionFile::append(const QString &path, const BackupRecord &record)
{
    return appendAll(path, { record });
}

platform::WriteResult BackupsDefinitionFile::appendAll(const QString &path, const QList<BackupRecord> &records)
{
    if (path.isEmpty())
        return platform::WriteResult::failed(QStringLiteral("the backups folder could not be found"));
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    platform::CountedRecords text;
    // A missing file reads as empty text, so the first append starts a new file; only an
    // unreadable one stops the write.
    if (platform::CountedRecords::read(file, text) == platform::CountedRecords::Reading::Unreadable)
        return platform::WriteResult::failed(QStringLiteral("it could not be read first (%1)").arg(file.why));
    for (const BackupRecord &record : records)
        text = text.appended(linesOf(record), LinesPerRecord);
    platform::TextFileWriter writer(path);
    text.writeTo(writer);
    return writer.commit();
}

platform::WriteResult BackupsDefinitionFile::remove(const QString &path, const QList<BackupRecord> &records)
{
    // Nothing to take out needs neither a read nor a write.
    if (records.isEmpty())
        return platform::WriteResult::written();
    if (path.isEmpty())
        return platform::WriteResult::failed(QStringLiteral("the backups folder could not be found"));
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    platform::CountedRecords text;
    switch (platform::CountedRecords::read(file, text)) {
    case platform::CountedRecords::Reading::Unreadable:
        return platform::WriteResult::failed(QStringLiteral("it could not be read first (%1)").arg(file.why));
    case platform::CountedRecords::Reading::Missing:
        // A file that is not there holds no record to remove.
        return platform::WriteResult::written();
    case platform::CountedRecords::Reading::Read:
        break;
    }
    // As the file holds them: a line break in a value was written as a blank.
    QList<QStringList> left;
    for (const BackupRecord &record : records) {
        QStringList lines;
        for (const QString &line : linesOf(record))
            lines.append(platform::TextFileWriter::oneLine(line));
        left.append(lines);
    }
    const qsizetype before = left.size();
    const platform::CountedRecords kept
        = text.without([&](const QStringList &lines) { return left.removeOne(lines); }, LinesPerRecord);
    // Nothing matched when left is still whole, so the file is left untouched.
    if (left.size() == before)
        return platform::WriteResult::written();
    platform::TextFileWriter writer(path);
    kept.writeTo(writer);
    return writer.commit();
}
