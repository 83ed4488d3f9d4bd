#include "platform/CountedRecords.h"

#include "platform/LeadingNumber.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

#include <algorithm>

namespace platform {

namespace {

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

} // namespace

CountedRecords::Reading CountedRecords::readingOf(const SmallFile &file)
{
    if (file.isRead())
        return Reading::Read;
    return file.existsUnread() ? Reading::Unreadable : Reading::Missing;
}

CountedRecords::Reading CountedRecords::read(const SmallFile &file, CountedRecords &text)
{
    if (!file.isRead())
        return readingOf(file);
    const QByteArray &bytes = file.bytes;
    const qsizetype countEnd = endOfLine(bytes, 0);
    text.count = leadingNumber(QString::fromUtf8(bytes.left(countEnd)));
    text.records = bytes.mid(countEnd);
    return Reading::Read;
}

CountedRecords CountedRecords::appended(const QStringList &record, int linesPerRecord) const
{
    // The whole records readers take: the walk stops at the end of the text, so an absurd count costs
    // no more than the file's length.
    const qsizetype wanted = qsizetype(std::max(count, 0)) * std::max(linesPerRecord, 1);
    qsizetype pos = 0;
    qsizetype lines = 0;
    qsizetype recordEnd = 0;
    int whole = 0;
    while (lines < wanted && pos < records.size()) {
        pos = endOfLine(records, pos);
        if (++lines % linesPerRecord == 0) {
            recordEnd = pos;
            ++whole;
        }
    }
    QByteArray added;
    for (const QString &line : record)
        added += TextFileWriter::oneLine(line).toUtf8() + '\n';
    return { whole + 1, ended(records.left(recordEnd)) + added + ended(records.mid(recordEnd)) };
}

CountedRecords CountedRecords::without(const std::function<bool(const QStringList &)> &drop, int linesPerRecord) const
{
    const qsizetype wanted = qsizetype(std::max(count, 0)) * std::max(linesPerRecord, 1);
    qsizetype pos = 0;
    qsizetype lines = 0;
    qsizetype recordStart = 0;
    QStringList record;
    QByteArray kept;
    int whole = 0;
    while (lines < wanted && pos < records.size()) {
        const qsizetype end = endOfLine(records, pos);
        QByteArray line = records.mid(pos, end - pos);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        record.append(QString::fromUtf8(line));
        pos = end;
        if (++lines % linesPerRecord == 0) {
            if (!drop(record)) {
                kept += ended(records.mid(recordStart, pos - recordStart));
                ++whole;
            }
            record.clear();
            recordStart = pos;
        }
    }
    return { whole, kept + records.mid(recordStart) };
}

void CountedRecords::writeTo(TextFileWriter &writer) const
{
    writer.writeLine(QString::number(count));
    writer.writeBytes(records);
}

} // namespace platform
