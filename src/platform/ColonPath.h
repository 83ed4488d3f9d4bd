#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// The program names its files with colon paths: ":Data:Backups:" is a partial path below the
// Preferences folder, "Data" a name in it, "/home/u/x" a POSIX path used unchanged. A path with a
// colon anywhere but the start is a full Mac path (volume first) and has no place here.
class ColonPath
{
public:
    enum class Kind { Posix, Partial, Name, Unresolved };

    struct Result
    {
        Kind kind = Kind::Unresolved;
        // The POSIX path; empty when unresolved.
        std::string path;
        // The colon path ended in ":".
        bool isFolder = false;
    };

    // Resolves against the Preferences folder. Components are literal: a "/" inside one becomes ":"
    // in the file name. An empty component (other than a trailing ":"), ".", ".." or a NUL makes the
    // path unresolved, so no colon path leads out of its folder.
    static Result resolve(std::string_view colonPath, std::string_view preferencesFolder);

    // The same against Folders::preferences(); empty when unresolved.
    static QString resolve(const QString &colonPath);
};

} // namespace platform
