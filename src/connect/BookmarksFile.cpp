#include "connect/BookmarksFile.h"

#include "controller/DataPaths.h"
#include "controller/DocumentCodes.h"
#include "platform/ColonPath.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

#include <QFile>
#include <algorithm>

namespace {

QStringList lines(const BookmarkRecord &record)
{
    const ConnectionDetails &d = record.details;
    return { record.name, d.host, d.username, d.password, d.port, d.type, d.initialPath };
}

BookmarkRecord record(const QStringList &lines)
{
    return { lines.value(0),
        { lines.value(1), lines.value(2), lines.value(3), lines.value(4), lines.value(5), lines.value(6) } };
}

bool commit(platform::TextFileWriter &writer)
{
    writer.setCodes(DocumentCodes::BookmarksFileType, DocumentCodes::Creator);
    return writer.commit();
}

// Where the line starting at `from` ends, its line end (LF, CRLF or CR) included.
qsizetype endOfLine(const QByteArray &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            return i + 1;
        if (text.at(i) == '\r')
            return (i + 1 < text.size() && text.at(i + 1) == '\n') ? i + 2 : i + 1;
    }
    return text.size();
}

// A file not written by us may lack the final line end; the next line must not be glued to it.
QByteArray ended(QByteArray text)
{
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        text.append('\n');
    return text;
}

// The text after the count line, cut where a new record goes: after the whole records the readers take
// (as many as the count says), so the new record is one they find and the count matches them. Lines they
// never reach (records beyond the count, a record cut short) follow it unchanged.
struct Split
{
    QByteArray seen;
    int seenCount = 0;
    QByteArray unseen;
};

Split split(const QByteArray &records, int count)
{
    const qsizetype wanted = qsizetype(std::max(count, 0)) * BookmarksFile::LinesPerRecord;
    qsizetype pos = 0;
    qsizetype lines = 0;
    qsizetype recordEnd = 0;
    int whole = 0;
    while (lines < wanted && pos < records.size()) {
        pos = endOfLine(records, pos);
        if (++lines % BookmarksFile::LinesPerRecord == 0) {
            recordEnd = pos;
            ++whole;
        }
    }
    return { ended(records.left(recordEnd)), whole, ended(records.mid(recordEnd)) };
}

} // namespace

QString BookmarksFile::path(const QString &setting)
{
    DataPaths::makeFolders();
    return setting.isEmpty() ? QString() : platform::ColonPath::resolve(setting);
}

BookmarksFile::Bookmarks BookmarksFile::read(const QString &path)
{
    Bookmarks bookmarks;
    platform::LineReader reader(path);
    if (!reader.isOpen())
        return bookmarks;
    bookmarks.count = platform::leadingNumber(reader.readLine());
    for (const QStringList &lines : reader.readRecords(bookmarks.count, LinesPerRecord))
        bookmarks.records.append(record(lines));
    return bookmarks;
}

bool BookmarksFile::write(const QString &path, int count, const QList<BookmarkRecord> &records)
{
    if (path.isEmpty())
        return false;
    platform::TextFileWriter writer(path);
    writer.writeLine(QString::number(count));
    for (const BookmarkRecord &r : records) {
        for (const QString &line : lines(r))
            writer.writeLine(line);
    }
    return commit(writer);
}

BookmarksFile::Reading BookmarksFile::readText(const QString &path, Text &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? Reading::Unreadable : Reading::Missing;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Reading::Unreadable;
    const qsizetype countEnd = endOfLine(bytes, 0);
    text.count = platform::leadingNumber(QString::fromUtf8(bytes.left(countEnd)));
    text.records = bytes.mid(countEnd);
    return Reading::Read;
}

bool BookmarksFile::append(const QString &path, Text &text, const BookmarkRecord &record)
{
    if (path.isEmpty())
        return false;
    const Split parts = split(text.records, text.count);
    QByteArray added;
    for (const QString &line : lines(record))
        added += platform::TextFileWriter::oneLine(line).toUtf8() + '\n';
    const QByteArray records = parts.seen + added + parts.unseen;

    platform::TextFileWriter writer(path);
    writer.writeLine(QString::number(parts.seenCount + 1));
    writer.writeBytes(records);
    if (!commit(writer))
        return false;
    text = { parts.seenCount + 1, records };
    return true;
}
