#include "connect/BookmarksFile.h"

#include "controller/DataPaths.h"
#include "controller/DocumentCodes.h"
#include "platform/ColonPath.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

#include <QFile>

namespace {

QStringList lines(const BookmarkRecord &record)
{
    const ConnectionDetails &d = record.details;
    return { record.name, d.host, d.username, d.password, d.port, d.type, d.initialPath };
}

BookmarkRecord record(const QByteArrayList &bytes, BookmarksFile::FileLines fileLines)
{
    QStringList lines;
    for (const QByteArray &line : bytes)
        lines.append(QString::fromUtf8(line));
    return { lines.value(0),
        { lines.value(1), lines.value(2), lines.value(3), lines.value(4), lines.value(5), lines.value(6) },
        fileLines == BookmarksFile::FileLines::Kept ? bytes : QByteArrayList() };
}

bool commit(platform::TextFileWriter &writer)
{
    writer.setCodes(DocumentCodes::BookmarksFileType, DocumentCodes::Creator);
    return writer.commit();
}

} // namespace

QString BookmarksFile::path(const QString &setting)
{
    DataPaths::makeFolders();
    return setting.isEmpty() ? QString() : platform::ColonPath::resolve(setting);
}

BookmarksFile::Bookmarks BookmarksFile::read(const QString &path, FileLines fileLines)
{
    Bookmarks bookmarks;
    platform::LineReader reader(path);
    if (!reader.isOpen()) {
        bookmarks.reading = QFile::exists(path) ? Reading::Unreadable : Reading::Missing;
        return bookmarks;
    }
    bookmarks.reading = Reading::Read;
    bookmarks.count = platform::leadingNumber(reader.readLine());
    for (const QByteArrayList &lines : reader.readRecordBytes(bookmarks.count, LinesPerRecord))
        bookmarks.records.append(record(lines, fileLines));
    return bookmarks;
}

bool BookmarksFile::write(const QString &path, int count, const QList<BookmarkRecord> &records)
{
    if (path.isEmpty())
        return false;
    platform::TextFileWriter writer(path);
    writer.writeLine(QString::number(count));
    for (const BookmarkRecord &r : records) {
        const QStringList values = lines(r);
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Bytes that decode to something else than the text the record holds now were edited.
            const QByteArray read = r.fileLines.value(i);
            if (i < r.fileLines.size() && QString::fromUtf8(read) == values.at(i))
                writer.writeBytes(read + '\n');
            else
                writer.writeLine(values.at(i));
        }
    }
    return commit(writer);
}

QList<BookmarkRecord> BookmarksFile::addedSince(const QList<BookmarkRecord> &known, const QList<BookmarkRecord> &now)
{
    QList<BookmarkRecord> unmatched = known;
    QList<BookmarkRecord> added;
    for (const BookmarkRecord &record : now) {
        if (!unmatched.removeOne(record))
            added.append(record);
    }
    return added;
}

BookmarksFile::Reading BookmarksFile::readText(const QString &path, Text &text)
{
    return platform::CountedRecords::read(path, text);
}

bool BookmarksFile::append(const QString &path, Text &text, const BookmarkRecord &record)
{
    if (path.isEmpty())
        return false;
    const Text now = text.appended(lines(record), LinesPerRecord);
    platform::TextFileWriter writer(path);
    now.writeTo(writer);
    if (!commit(writer))
        return false;
    text = now;
    return true;
}
