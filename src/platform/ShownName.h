#pragma once

#include <QString>

namespace platform {

// The longest a name stands in a line the program makes of it: a message's text (whose details hold it whole),
// a menu entry, a list's cell, a window title. A name of megabytes, laid out whole, holds the window for seconds.
inline constexpr qsizetype MessageNameLength = 80;

// A name from a server (or a file) as the program shows it. A character that has no look of its own or that
// reorders or breaks the text around it shows as its code, "<U+202E>": controls, line and paragraph
// separators, and format characters such as the bidirectional overrides and isolates, with which a name such
// as "photo<U+202E>gnp.exe" would pass for "photoexe.png". The zero-width joiner and non-joiner are shown as
// they are, since scripts and emoji need them. With a maxLength above 0, a longer result gives up its middle
// to "…" so that its start and its end (the extension) stay readable; a code stays whole. Elided, it costs what
// it shows, however long the name. Shown only: the name itself is what every command uses.
QString shownName(const QString &name, qsizetype maxLength = 0);

} // namespace platform
