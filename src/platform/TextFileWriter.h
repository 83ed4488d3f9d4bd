#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes a whole file at once: UTF-8, LF line ends, through a temporary file that takes the target's
// place only when everything was written, with mode 0600 and, when given, type and creator codes. An
// existing file stays as it was when the write fails.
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

    // Writes the file; false when it could not be written in full.
    bool commit();

    // The value with CRLF, CR and LF each replaced by one blank.
    static QString oneLine(const QString &value);

private:
    QString m_path;
    QByteArray m_content;
    QString m_type;
    QString m_creator;
};

} // namespace platform
