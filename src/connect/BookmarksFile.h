#pragma once

#include "connect/ConnectionDetails.h"
#include "platform/CountedRecords.h"
#include "platform/TextFileWriter.h"

#include <QByteArrayList>
#include <QList>
#include <QString>

// One bookmark: the name the Bookmarks menu shows, and its connection.
struct BookmarkRecord
{
    QString name;
    ConnectionDetails details;
    // The record's lines as the file held them, undecoded; empty for a record made here. A value whose
    // text is still the one read is written back as these bytes, so a value that is not UTF-8 (a Latin-1
    // password) survives every rewrite of the file that does not change it.
    QByteArrayList fileLines = {};

    // The same bookmark: the same texts, whatever bytes they were read from.
    bool operator==(const BookmarkRecord &other) const { return name == other.name && details == other.details; }
};

// The bookmarks file: a count line, then seven lines per bookmark: name, host, user name, password, port,
// type, initial path. The count is carried, never recomputed: readers take as many records as it says,
// and an append writes it plus one. Every write replaces the file whole, private to the user, with the
// bookmarks file's type and creator codes; a failed write leaves the old file as it was.
class BookmarksFile
{
public:
    static constexpr int LinesPerRecord = 7;
    // Over a hundred thousand bookmarks: a larger file is refused, never read into memory.
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

    // The file a bookmarks-file setting names (a colon path below the Preferences folder, or a full path),
    // once the data folder is made, as every reader and writer of the file makes it first. Empty when the
    // setting names no file.
    static QString path(const QString &setting);

    using Reading = platform::CountedRecords::Reading;

    struct Bookmarks
    {
        Reading reading = Reading::Missing;
        int count = 0; // the count line's number
        QList<BookmarkRecord> records;
        // For a file that is there but was not read (refused or unreadable): a sentence saying why.
        QString problem;
    };
    // Whether the records keep the bytes they were read from: only the editor, which writes them back, needs them.
    enum class FileLines { Dropped, Kept };
    // The count and as many records as it says, but none begun past the end of the file (a record cut
    // short there gets empty fields). A missing, unreadable or refused file (see SmallFile) holds none.
    static Bookmarks read(const QString &path, FileLines fileLines = FileLines::Dropped);
    // The count and the first `most` records as read gives them, refused by the same rules, but the file is read
    // only as far as those records go: a menu of the first bookmarks costs what it shows, however long the file.
    static Bookmarks readFirst(const QString &path, int most);
    // Replaces the file with the count and the records, in their order. Each value is written as the bytes
    // it was read from while its text is unchanged, else as UTF-8.
    static platform::WriteResult write(const QString &path, int count, const QList<BookmarkRecord> &records);
    // The records of `now` that `known` does not hold, in their order in `now`; a record held twice in
    // `now` but once in `known` counts once. What another writer added to the file since a reader took
    // `known` from it.
    static QList<BookmarkRecord> addedSince(const QList<BookmarkRecord> &known, const QList<BookmarkRecord> &now);

    // The file as an append reads it: the count line's number, and everything after that line as bytes.
    using Text = platform::CountedRecords;
    // Fills text from the file; leaves it as it was when the file is missing or was not read, and then puts
    // the sentence saying why in problem, when given.
    static Reading readText(const QString &path, Text &text, QString *problem = nullptr);
    // Whether the records readers find in text hold one with the same texts as record, as an append would
    // write it.
    static bool holds(const Text &text, const BookmarkRecord &record);
    // Writes text with one record more, counted, where the readers find it (see CountedRecords); the lines the
    // readers never reach stay after it, unchanged. On success text is what the file now holds.
    static platform::WriteResult append(const QString &path, Text &text, const BookmarkRecord &record);
};
