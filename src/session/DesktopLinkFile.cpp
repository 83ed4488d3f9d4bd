#include "session/DesktopLinkFile.h"

#include "controller/DocumentCodes.h"
#include "platform/Dialogs.h"
#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

QString DesktopLinkFile::dialogFilter()
{
    return DocumentCodes::dialogFilter(DocumentCodes::DesktopLinkTypeName, Extension);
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
    return bool(writer.commit());
}

bool DesktopLinkFile::isDesktopLink(const QString &path)
{
    return platform::FileCodes::matches(path, DocumentCodes::DesktopLinkType, DocumentCodes::Creator);
}

std::optional<ConnectionDetails> DesktopLinkFile::read(const QString &path, QString *problem)
{
    // Opened by the user from anywhere; no link file comes near the limit.
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    if (!file.isRead()) {
        if (problem)
            *problem = file.problem(path);
        return std::nullopt;
    }
    platform::LineReader reader = platform::LineReader::fromBytes(file.bytes);
    ConnectionDetails details;
    details.host = reader.readLine();
    details.username = reader.readLine();
    details.password = reader.readLine();
    details.port = reader.readLine();
    details.initialPath = reader.readLine();
    details.type = reader.readLine();
    return details;
}
