#include "platform/TextFileWriter.h"

#include "platform/FileCodes.h"

#include <QSaveFile>
#include <cerrno>
#include <utility>

namespace platform {

TextFileWriter::TextFileWriter(QString path)
    : m_path(std::move(path))
{ }

void TextFileWriter::writeLine(const QString &value)
{
    m_content += oneLine(value).toUtf8();
    m_content += '\n';
}

void TextFileWriter::writeBytes(const QByteArray &bytes)
{
    m_content += bytes;
}

void TextFileWriter::setCodes(const QString &type, const QString &creator)
{
    m_type = type;
    m_creator = creator;
}

bool TextFileWriter::commit()
{
    const bool hasCodes = !m_type.isEmpty() || !m_creator.isEmpty();
    if (hasCodes && (!FileCodes::isValidCode(m_type) || !FileCodes::isValidCode(m_creator)))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Mode and codes go on the temporary file, so the file is never in place without them.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (hasCodes) {
        // A file system without extended attributes keeps the file without codes.
        if (!FileCodes::setCodes(file.handle(), m_type, m_creator) && errno != ENOTSUP) {
            file.cancelWriting();
            return false;
        }
    }
    if (file.write(m_content) != m_content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString TextFileWriter::oneLine(const QString &value)
{
    QString line = value;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace platform
