#pragma once

#include <QString>

// The MySQL server that holds the update table, and the account the check reads it with. The
// program's own server and public read-only account are built in; a file ("Update Server" in the data
// folder) aims the check elsewhere (a deployment's own server, or the tests').
struct UpdateServer
{
    QString host;
    // 0: the client's default port.
    int port = 0;
    QString database;
    QString user;
    QString password;

    static UpdateServer builtIn();
    // The built-in values with the file's overlaid: one "key=value" a line with the keys host, port,
    // database, user and password (letter case ignored). A missing key keeps the built-in value;
    // unknown keys, lines without "=" and a port that is not a number from 1 to 65535 are ignored. The
    // value is what follows the first "="; blanks around it are dropped, except from the password.
    static UpdateServer fromText(const QString &text);
    // fromText of the file; the built-in values when there is none.
    static UpdateServer fromFile(const QString &path);

    bool operator==(const UpdateServer &) const = default;
};
