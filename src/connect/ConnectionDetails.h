#pragma once

#include <QLatin1String>
#include <QString>

// One connection as the connect window holds it, and as the last connection, a hand-over and a bookmark
// keep it: every value is text as typed, the port too, and the type reads "FTP" or "SFTP".
struct ConnectionDetails
{
    QString host;
    QString username;
    QString password;
    QString port;
    QString type;
    QString initialPath;

    bool operator==(const ConnectionDetails &) const = default;
};

// The connection type as the connect window's popup, the last connection, the bookmarks and the link
// files write it. "SFTP" is FTP with TLS on the control connection (not SSH), "FTP" plain FTP.
namespace ConnectionType {

inline constexpr QLatin1String Plain { "FTP" };
inline constexpr QLatin1String Secure { "SFTP" };

enum class Reading { Plain, Secure, Unknown };
// What a stored or handed-over type means. Letter case and blanks around it do not count: "sftp" is
// secure, so credentials never go out in clear for it. An empty type is plain, as the program has always
// read it; any other text is unknown, and no one connects in clear on a guess.
Reading read(const QString &type);

} // namespace ConnectionType
