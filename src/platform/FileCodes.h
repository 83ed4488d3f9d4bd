#pragma once

#include <QString>

namespace platform {

// Mac type and creator codes and the invisible flag, kept as extended attributes (user.mac.type,
// user.mac.creator, user.mac.invisible). A file without them, or on a file system without extended
// attributes, has empty codes.
class FileCodes
{
public:
    // The four-character code; empty when the file has none.
    static QString type(const QString &path);
    static QString creator(const QString &path);
    // Codes are four Latin-1 characters; anything else is refused.
    [[nodiscard]] static bool setCodes(const QString &path, const QString &type, const QString &creator);
    // Whether the file's codes are type and creator, letter case ignored.
    static bool matches(const QString &path, const QString &type, const QString &creator);

    static bool isInvisible(const QString &path);
    [[nodiscard]] static bool setInvisible(const QString &path, bool invisible);
    [[nodiscard]] static bool setInvisible(int fd, bool invisible);

    // For writers that set the codes on an open file before it takes its place (fsetxattr).
    [[nodiscard]] static bool setCodes(int fd, const QString &type, const QString &creator);
    static bool isValidCode(const QString &code);
};

} // namespace platform
