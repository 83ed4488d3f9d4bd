#include "connect/BookmarksFile.h"

#include "controller/DataPaths.h"
#include "controller/DocumentCodes.h"
#include "platform/ColonPath.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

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

// A first read of the file's head: a few hundred bookmarks of usual length.
constexpr qint64 FirstHead = 256 * 1024;

// The file's bytes up to the end of its first `lines` lines, or all of them, read under the rules of
// SmallFile::read with the bookmarks file's bound: a larger file is refused, however soon those lines end. A
// head too short for them is read again four times as long.
platform::SmallFile readLines(const QString &path, qsizetype lines)
{
    const qint64 bound = BookmarksFile::MaxSize;
    for (qint64 head = std::min(FirstHead, bound);; head = std::min(head * 4, bound)) {
        platform::SmallFile file = platform::SmallFile::readHead(path, head);
        if (!file.isRead() || !file.cut)
            return file;
        // Larger than the head: refused as read refuses it when it is larger than the bound too.
        if (head == bound || QFileInfo(path).size() > bound)
            return platform::SmallFile::read(path, bound);
        if (const qsizetype end = platform::LineReader::endOfLines(file.bytes, lines); end >= 0) {
            file.bytes.truncate(end);
            return file;
        }
    }
}

BookmarksFile::Bookmarks parse(
    const platform::SmallFile &file, const QString &path, BookmarksFile::FileLines fileLines, qsizetype most)
{
    BookmarksFile::Bookmarks bookmarks;
    bookmarks.reading = platform::CountedRecords::readingOf(file);
    if (!file.isRead()) {
        if (file.existsUnread())
            bookmarks.problem = file.problem(path);
        return bookmarks;
    }
    platform::LineReader reader = platform::LineReader::fromBytes(file.bytes);
    bookmarks.count = platform::leadingNumber(reader.readLine());
    const qsizetype records = std::min<qsizetype>(bookmarks.count, most);
    for (const QByteArrayList &lines : reader.readRecordBytes(records, BookmarksFile::LinesPerRecord))
        bookmarks.records.append(record(lines, fileLines));
    return bookmarks;
}

platform::WriteResult commit(platform::TextFileWriter &writer)
{
    writer.setCodes(DocumentCodes::BookmarksFileType, DocumentCodes::Creator);
    return writer.commit();
}

} // namespace

QString BookmarksFile::path(const QString &setting)
{
    // A data folder that cannot be made shows in the reading or the writing that follows, which says why.
    static_cast<void>(DataPaths::makeFolders());
    return setting.isEmpty() ? QString() : platform::ColonPath::resolve(setting);
}

BookmarksFile::Bookmarks BookmarksFile::read(const QString &path, FileLines fileLines)
{
    // The path can be anything the user chose: a pipe or a device there is refused, not waited on.
    return parse(platform::SmallFile::read(path, MaxSize), path, fileLines, std::numeric_limits<qsizetype>::max());
}

BookmarksFile::Bookmarks BookmarksFile::readFirst(const QString &path, int most)
{
    const qsizetype lines = 1 + qsizetype(std::max(most, 0)) * LinesPerRecord;
    return parse(readLines(path, lines), path, FileLines::Dropped, most);
}

platform::WriteResult BookmarksFile::write(const QString &path, int count, const QList<BookmarkRecord> &records)
{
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

BookmarksFile::Reading BookmarksFile::readText(const QString &path, Text &text, QString *problem)
{
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    if (problem && file.existsUnread())
        *problem = file.problem(path);
    return platform::CountedRecords::read(file, text);
}

bool BookmarksFile::holds(const Text &text, const BookmarkRecord &record)
{
    QStringList written;
    for (const QString &value : lines(record))
        written.append(platform::TextFileWriter::oneLine(value));
    platform::LineReader reader = platform::LineReader::fromBytes(text.records);
    for (const QByteArrayList &bytes : reader.readRecordBytes(text.count, LinesPerRecord)) {
        if (lines(::record(bytes, FileLines::Dropped)) == written)
            return true;
    }
    return false;
}

platform::WriteResult BookmarksFile::append(const QString &path, Text &text, const BookmarkRecord &record)
{
    const Text now = text.appended(lines(record), LinesPerRecord);
    platform::TextFileWriter writer(path);
    now.writeTo(writer);
    platform::WriteResult written = commit(writer);
    if (written)
        text = now;
    return written;
}
