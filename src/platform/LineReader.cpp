#include "platform/LineReader.h"

namespace platform {

namespace {

// The lines of a text or of its bytes: the same split, since a line end is one ASCII character or two.
template<class Text> QList<Text> split(const Text &text, qsizetype start)
{
    QList<Text> lines;
    const qsizetype size = text.size();
    for (qsizetype i = start; i < size; ++i) {
        const auto c = text.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// A byte order mark written by another editor is not part of the first value.
QByteArrayList splitBytes(const QByteArray &bytes)
{
    return split(bytes, bytes.startsWith("\xef\xbb\xbf") ? 3 : 0);
}

} // namespace

LineReader LineReader::fromBytes(const QByteArray &bytes)
{
    LineReader reader;
    reader.m_lines = splitBytes(bytes);
    return reader;
}

QString LineReader::readLine()
{
    return atEnd() ? QString() : QString::fromUtf8(m_lines.at(m_next++));
}

QList<QStringList> LineReader::readRecords(qsizetype count, int lines)
{
    QList<QStringList> records;
    for (const QByteArrayList &bytes : readRecordBytes(count, lines)) {
        QStringList record;
        for (const QByteArray &line : bytes)
            record.append(QString::fromUtf8(line));
        records.append(record);
    }
    return records;
}

QList<QByteArrayList> LineReader::readRecordBytes(qsizetype count, int lines)
{
    QList<QByteArrayList> records;
    for (qsizetype i = 0; i < count && !atEnd(); ++i) {
        QByteArrayList record;
        for (int line = 0; line < lines; ++line)
            record.append(atEnd() ? QByteArray() : m_lines.at(m_next++));
        records.append(record);
    }
    return records;
}

QStringList LineReader::splitLines(const QString &text)
{
    return split(text, text.startsWith(QChar(0xfeff)) ? 1 : 0);
}

qsizetype LineReader::endOfLines(const QByteArray &bytes, qsizetype lines)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size && lines > 0; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        if (--lines == 0)
            return i + 1;
    }
    return lines == 0 ? 0 : -1;
}

} // namespace platform
