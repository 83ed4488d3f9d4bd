#include "session/DesktopLinkFile.h"

#include "controller/DocumentCodes.h"
#include "platform/Dialogs.h"
#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>

QString DesktopLinkFile::dialogFilter()
{
    return QStringLiteral("Tarvel Quenby Desktop Link (*") + Extension + QLatin1Char(')');
}

QString DesktopLinkFile::withExtension(const QString &path)
{
    return platform::withExtension(path, Extension);
}

bool DesktopLinkFile::write(const QString &path, const ConnectionDetails &details)
{
    if (path.isEmpty())
        return false;
    platform::TextFileWriter writer(path);
    // Not the order of a bookmark: here the initial path comes before the type.
    for (const QString &line :
        { details.host, details.username, details.password, details.port, details.initialPath, details.type })
        writer.writeLine(line);
    writer.setCodes(DocumentCodes::DesktopLinkType, DocumentCodes::Creator);
    return writer.commit();
}

bool DesktopLinkFile::isDesktopLink(const QString &path)
{
    return platform::FileCodes::matches(path, DocumentCodes::DesktopLinkType, DocumentCodes::Creator);
}

std::optional<ConnectionDetails> DesktopLinkFile::read(const QString &path)
{
    // Opened by the user from anywhere: a pipe would never end, and no link file comes near the limit.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(MaxSize + 1);
    if (bytes.size() > MaxSize)
        return std::nullopt;
    platform::LineReader reader = platform::LineReader::fromBytes(bytes);
    ConnectionDetails details;
    details.host = reader.readLine();
    details.username = reader.readLine();
    details.password = reader.readLine();
    details.port = reader.readLine();
    details.initialPath = reader.readLine();
    details.type = reader.readLine();
    return details;
}
