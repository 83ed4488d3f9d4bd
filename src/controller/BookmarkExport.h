#pragma once

#include <QString>

// "Export Bookmarks...": a copy of the bookmarks file, byte for byte, in a file the user chooses, with
// the bookmarks file's type and creator codes, so that opening the copy offers it as the bookmarks file.
// The copy takes the chosen file's place whole or not at all, private to the user: it holds passwords.
namespace BookmarkExport {

enum class Outcome { Exported, Cancelled, NoBookmarksFile, NotWritten };

// Exports the file that the bookmarks-file setting names. A bookmarks file that cannot be read is told
// before any place is asked for, and a copy that cannot be written is told too: neither leaves a file
// that looks like an export.
Outcome run(const QString &bookmarksSetting);

} // namespace BookmarkExport
