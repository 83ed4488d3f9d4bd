#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace platform {

// What became of a file write: it succeeded, or why it did not. A write that fails must reach someone.
class [[nodiscard]] WriteResult
{
public:
    static WriteResult written() { return WriteResult(QString()); }
    static WriteResult failed(const QString &why) { return WriteResult(why.isEmpty() ? QStringLiteral("?") : why); }

    explicit operator bool() const { return m_why.isEmpty(); }
    // Empty after a success.
    const QString &why() const { return m_why; }

private:
    explicit WriteResult(QString why)
        : m_why(std::move(why))
    { }
    QString m_why;
};

// Writes a whole file at once: UTF-8, LF line ends, through a temporary file that takes the target's
// place only when every byte is on disk, with mode 0600 and, when given, type and creator codes. A write
// that fails in any way (a short write, a full disk, the sync, the rename) leaves an existing file exactly
// as it was. A link at the path keeps pointing at the file it names, which is the one replaced.
class TextFileWriter
{
public:
    explicit TextFileWriter(QString path);

    // Appends one line; a line break inside the value becomes a blank (oneLine), so a value never
    // shifts the lines of a line-based file.
    void writeLine(const QString &value);
    // Appends bytes as they are (a verbatim copy).
    void writeBytes(const QByteArray &bytes);
    void setCodes(const QString &type, const QString &creator);

    // Writes the file.
    WriteResult commit();

    // The value with CRLF, CR and LF each replaced by one blank.
    static QString oneLine(const QString &value);

private:
    QString m_path;
    QByteArray m_content;
    QString m_type;
    QString m_creator;
};

} // namespace platform
