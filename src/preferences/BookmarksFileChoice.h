#pragma once

#include <QString>

// Whether a file the user picks with "Edit..." may become the bookmarks file. The bookmarks editor and "Add
// to Bookmarks" rewrite that file whole, so it must be one: it has the bookmarks file's type and creator
// codes, or its first line is a count. Its path goes into the line-based settings file, so it must hold no
// line break.
namespace BookmarksFileChoice {

enum class Verdict { Usable, NameHasLineBreak, NotBookmarksFile };

Verdict check(const QString &path);

// A count line: decimal digits, blanks around them allowed.
bool isCountLine(const QString &line);

} // namespace BookmarksFileChoice
