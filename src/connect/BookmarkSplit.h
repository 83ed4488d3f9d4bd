#pragma once

#include <QByteArray>

// The bookmarks file's text after its count line, cut where a new record goes. Readers take exactly
// as many seven-line records as the count says, so an appended record must follow the records they
// reach and be counted with them; lines they never reach (records beyond the count, or a record cut
// short) stay in the file after it, unchanged and still unread.
struct BookmarkSplit
{
    // The whole records the readers take, each line with its own line end, the last one ended.
    QByteArray seen;
    int seenCount = 0;
    // Everything after them, ended by a line end when not empty.
    QByteArray unseen;

    // count: the file's count line as read (below 0 counts as 0).
    static BookmarkSplit of(const QByteArray &records, int count);
    // Where the line starting at `from` ends, its line end (LF, CRLF or CR) included.
    static qsizetype endOfLine(const QByteArray &text, qsizetype from);
};
