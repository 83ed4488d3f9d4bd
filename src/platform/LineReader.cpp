#include "platform/LineReader.h"

namespace platform {

LineReader LineReader::fromBytes(const QByteArray &bytes)
{
    LineReader reader;
    reader.m_lines = splitLines(QString::fromUtf8(bytes));
    return reader;
}

QString LineReader::readLine()
{
    return atEnd() ? QString() : m_lines.at(m_next++);
}

QList<QStringList> LineReader::readRecords(qsizetype count, int lines)
{
    QList<QStringList> records;
    for (qsizetype i = 0; i < count && !atEnd(); ++i) {
        QStringList record;
        for (int line = 0; line < lines; ++line)
            record.append(readLine());
        records.append(record);
    }
    return records;
}

QStringList LineReader::splitLines(const QString &text)
{
    QStringList lines;
    // A byte order mark written by another editor is not part of the first value.
    qsizetype start = text.startsWith(QChar(0xfeff)) ? 1 : 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

} // namespace platform
