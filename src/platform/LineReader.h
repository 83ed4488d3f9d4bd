#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace platform {

// Reads a text line by line, from a file read whole (SmallFile). The text is UTF-8; a line ends at LF,
// CRLF or CR. A read past the end gives "", so a reader expecting more lines than a file has gets empty values.
class LineReader
{
public:
    static LineReader fromBytes(const QByteArray &bytes);

    bool atEnd() const { return m_next >= m_lines.size(); }
    QString readLine();
    // Records of `lines` lines each, as many as count says but none begun past the end: a count larger
    // than the file never makes empty records, and a record cut short by the end gets "" for the rest.
    QList<QStringList> readRecords(qsizetype count, int lines);
    // The same records with each line's bytes as the file holds them, undecoded, so text that is not
    // UTF-8 can be written back unchanged.
    QList<QByteArrayList> readRecordBytes(qsizetype count, int lines);

    // The lines of a text, split as the reader splits them (no empty line after a final line end).
    static QStringList splitLines(const QString &text);
    // Where the first `lines` lines of bytes end, just past the last one's line end, as the reader ends them;
    // -1 when the bytes end before: a file's head holds them when this is not -1.
    static qsizetype endOfLines(const QByteArray &bytes, qsizetype lines);

private:
    LineReader() = default;

    // Undecoded: the line ends are found in the bytes (CR and LF are never part of a UTF-8 sequence), and
    // each line is decoded when it is read.
    QByteArrayList m_lines;
    qsizetype m_next = 0;
};

} // namespace platform
