#pragma once

#include <QByteArray>
#include <QString>

// How a file handed to the program is recognised and read.
namespace DocumentOpening {

enum class Kind {
    BookmarksFile,
    DesktopLink,
    // Named as one of ours but without codes, and not readable as one: the user is told.
    DamagedBookmarksFile,
    DamagedDesktopLink,
    // Anything else is ignored.
    Other,
};

// What the file is: by its type and creator codes, letter case aside. A file that carries no codes
// (copied by a tool that drops extended attributes) counts by its ".kvb" or ".lnkx" extension when its
// body is well formed. For such a file that is missing or was not read (refused, unreadable), why, when
// given, gets the sentence saying so.
Kind recognise(const QString &path, QString *why = nullptr);

// A desktop link file's body: six lines (host, user name, password, port, initial path, type) with a host,
// a port from 1 to 65535 and the type "FTP" or "SFTP".
bool isWellFormedLink(const QByteArray &body);
// A bookmarks file's body: a count line of digits, and as many seven-line records as it says (the
// last one's empty initial path may be missing at the end). A value may hold bytes that are not UTF-8 (a
// Latin-1 password), which the bookmarks reader keeps; no line holds a NUL.
bool isWellFormedBookmarks(const QByteArray &body);

} // namespace DocumentOpening
