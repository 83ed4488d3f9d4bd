#pragma once

#include "connect/ConnectionDetails.h"
#include "controller/DocumentCodes.h"

#include <QLatin1String>
#include <QString>
#include <optional>

// The desktop link file: six lines (host, user name, password, port, initial path, connection type) and
// the desktop link's type and creator codes, by which it is recognised when opened. It holds the password
// in clear, as its format requires, so it is written private to the user, whole or not at all.
class DesktopLinkFile
{
public:
    static constexpr QLatin1String Extension = DocumentCodes::DesktopLinkExtension;
    // Larger than any link file: such a file is not read.
    static constexpr qint64 MaxSize = 64 * 1024;

    // The save dialog's filter for the desktop-link document type.
    static QString dialogFilter();
    // The path ending in the extension: added unless it is there already (letter case aside), so a name
    // such as "ftp.example.com" does not pass for one with an extension of its own.
    static QString withExtension(const QString &path);

    // Replaces the file at path; false when it could not be written (an old file then stays as it was).
    [[nodiscard]] static bool write(const QString &path, const ConnectionDetails &details);
    // Whether the file carries the desktop link's codes; its name plays no part.
    static bool isDesktopLink(const QString &path);
    // The six values, missing lines read as empty; nothing when the file is not a regular file, is larger
    // than MaxSize or cannot be read, and then problem, when given, gets the sentence saying why.
    static std::optional<ConnectionDetails> read(const QString &path, QString *problem = nullptr);
};
