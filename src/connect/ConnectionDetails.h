#pragma once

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
