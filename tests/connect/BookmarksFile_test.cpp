#include "connect/BookmarksFile.h"
#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/FileCodes.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString put(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("Bookmarks"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray record(const char *name)
{
    return QByteArray(name) + "\nhost-" + name + "\nu\np\n21\nSFTP\n/in\n";
}

QStringList names(const BookmarksFile::Bookmarks &bookmarks)
{
    QStringList result;
    for (const BookmarkRecord &r : bookmarks.records)
        result.append(r.name);
    return result;
}

TEST(BookmarksFile, ReadersTakeAsManyRecordsAsTheCountSaysAndNoneBeyondTheEnd)
{
    const struct
    {
        const char *what;
        QByteArray text;
        int count;
        QStringList names;
    } cases[] = {
        { "count and records agree", "2\n" + record("a") + record("b"), 2, { "a", "b" } },
        { "count below the records", "1\n" + record("a") + record("b"), 1, { "a" } },
        { "count above the records", "9\n" + record("a"), 9, { "a" } },
        { "a record cut short", "2\n" + record("a") + "b\nhost-b\n", 2, { "a", "b" } },
        { "count of letters", "many\n" + record("a"), 0, {} },
        { "negative count", "-3\n" + record("a"), -3, {} },
        { "absurd count", "2000000000\n" + record("a") + record("b"), 2000000000, { "a", "b" } },
        { "CRLF", "1\r\na\r\nh\r\nu\r\np\r\n21\r\nFTP\r\n/\r\n", 1, { "a" } },
        { "empty file", "", 0, {} },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const BookmarksFile::Bookmarks read = BookmarksFile::read(put(dir, c.text));
        EXPECT_EQ(read.count, c.count) << c.what;
        EXPECT_EQ(names(read), c.names) << c.what;
        EXPECT_EQ(read.reading, BookmarksFile::Reading::Read) << c.what;
    }

    QTemporaryDir dir;
    const BookmarksFile::Bookmarks cut = BookmarksFile::read(put(dir, "1\na\nhost-a\n"));
    ASSERT_EQ(cut.records.size(), 1);
    EXPECT_EQ(cut.records[0].details.host, QStringLiteral("host-a"));
    EXPECT_TRUE(cut.records[0].details.port.isEmpty());

    const BookmarksFile::Bookmarks missing = BookmarksFile::read(dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(missing.reading, BookmarksFile::Reading::Missing);
    EXPECT_EQ(missing.count, 0);
    EXPECT_TRUE(missing.records.isEmpty());

    // Something is there, but no file can be read from it: a writer must not take it for no bookmarks.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(BookmarksFile::read(dir.filePath(QStringLiteral("folder"))).reading, BookmarksFile::Reading::Unreadable);
}

// The menu's reader stops after the records it takes, and takes them as the whole reading does: each file gives
// the same count and the same first records, however its lines end and wherever its reads stop.
TEST(BookmarksFile, TheFirstRecordsAreThoseOfTheWholeReading)
{
    const auto records = [](int count, const QByteArray &value, const QByteArray &end) {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            for (const QByteArray &line : { "n" + QByteArray::number(i), value, QByteArray("u"), QByteArray("p"),
                     QByteArray("21"), QByteArray("FTP"), QByteArray("/") })
                text += line + end;
        }
        return text;
    };
    // The first record's last line ends in a CR at the end of the first read, and the LF after it comes later.
    QByteArray straddling = "3\r\n" + records(1, "h", "\r\n").chopped(3);
    straddling += QByteArray(256 * 1024 - 1 - straddling.size(), 'x') + "\r\n" + records(2, "h", "\r\n");
    ASSERT_EQ(straddling.indexOf("x\r\n") + 1, 256 * 1024 - 1);

    const struct
    {
        const char *what;
        QByteArray text;
    } cases[] = {
        { "count and records agree", "2\n" + record("a") + record("b") },
        { "count below the records", "1\n" + record("a") + record("b") },
        { "count above the records", "9\n" + record("a") },
        { "a record cut short", "2\n" + record("a") + "b\nhost-b\n" },
        { "no line end after the last", "2\n" + record("a") + record("b").chopped(1) },
        { "count of letters", "many\n" + record("a") },
        { "negative count", "-3\n" + record("a") },
        { "empty file", "" },
        { "a byte order mark, and CR alone",
            "\xef\xbb\xbf"
            "2\r"
                + records(2, "h", "\r") },
        { "a CRLF cut between its two bytes", straddling },
        { "1,200 records of a kilobyte", "1200\n" + records(1200, QByteArray(1000, 'h'), "\n") },
        { "the first value near the bound",
            "2\n" + records(2, QByteArray(BookmarksFile::MaxSize / 2 - 64, 'h'), "\n") },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = put(dir, c.text);
        const BookmarksFile::Bookmarks whole = BookmarksFile::read(path);
        ASSERT_EQ(whole.reading, BookmarksFile::Reading::Read) << c.what;
        for (const int most : { 0, 1, 2, 1000 }) {
            const BookmarksFile::Bookmarks first = BookmarksFile::readFirst(path, most);
            EXPECT_EQ(first.reading, BookmarksFile::Reading::Read) << c.what << ", " << most;
            EXPECT_EQ(first.count, whole.count) << c.what << ", " << most;
            EXPECT_EQ(first.records, whole.records.mid(0, most)) << c.what << ", " << most;
            EXPECT_TRUE(first.problem.isEmpty()) << c.what << ", " << most;
        }
    }

    // Larger than the bound, it is refused as the whole reading refuses it, however soon its records end.
    QTemporaryDir dir;
    const QString over = put(dir, "1\n" + record("a"));
    ASSERT_TRUE(QFile::resize(over, BookmarksFile::MaxSize + 1));
    const BookmarksFile::Bookmarks first = BookmarksFile::readFirst(over, 1);
    EXPECT_EQ(first.reading, BookmarksFile::Reading::Unreadable);
    EXPECT_TRUE(first.records.isEmpty());
    EXPECT_EQ(first.problem, BookmarksFile::read(over).problem);
    EXPECT_TRUE(first.problem.endsWith(QStringLiteral("larger than %1 bytes.").arg(BookmarksFile::MaxSize)));
}

TEST(BookmarksFile, WhatAnotherWriterAddedIsFoundByRecordNotByPlace)
{
    const auto bookmark = [](const char *name, const char *password = "p") {
        return BookmarkRecord { QString::fromUtf8(name),
            { QStringLiteral("h"), QStringLiteral("u"), QString::fromUtf8(password), QStringLiteral("21"),
                QStringLiteral("FTP"), {} } };
    };
    const BookmarkRecord a = bookmark("a"), b = bookmark("b"), c = bookmark("c"), aOther = bookmark("a", "q");
    const struct
    {
        const char *what;
        QList<BookmarkRecord> known;
        QList<BookmarkRecord> now;
        QList<BookmarkRecord> added;
    } cases[] = {
        { "nothing changed", { a, b }, { a, b }, {} },
        { "one appended", { a, b }, { a, b, c }, { c } },
        { "appended to a file that was missing", {}, { c }, { c } },
        { "a second copy of a known record", { a }, { a, a }, { a } },
        { "a record that differs in its password only", { a }, { a, aOther }, { aOther } },
        { "known records gone from the file add nothing", { a, b }, { b }, {} },
        { "order does not matter", { a, b }, { c, b, a }, { c } },
    };
    for (const auto &test : cases)
        EXPECT_EQ(BookmarksFile::addedSince(test.known, test.now), test.added) << test.what;
}

TEST(BookmarksFile, TheWriterCarriesTheCountAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bookmarks"));
    const QList<BookmarkRecord> records = {
        { QStringLiteral("Work"),
            { QStringLiteral("ftp.example.org"), QStringLiteral("ann"), QStringLiteral("pass with spaces"),
                QStringLiteral("2121"), QStringLiteral("SFTP"), QStringLiteral("/pub") } },
        { QStringLiteral("caf\u00e9"),
            { QStringLiteral("h"), {}, {}, QStringLiteral("21"), QStringLiteral("FTP"), {} } },
    };
    ASSERT_TRUE(BookmarksFile::write(path, 2, records));
    const BookmarksFile::Bookmarks read = BookmarksFile::read(path);
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(read.records, records);
    EXPECT_TRUE(platform::FileCodes::matches(path, QStringLiteral("KvBm"), QStringLiteral("kVr0")));
    const QFileDevice::Permissions others
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others) << "it holds passwords";

    // The editor's own counter is written as it stands.
    ASSERT_TRUE(BookmarksFile::write(path, 1, records));
    EXPECT_EQ(BookmarksFile::read(path).records.size(), 1);

    // A folder that does not exist: nothing is written.
    EXPECT_FALSE(BookmarksFile::write(dir.filePath(QStringLiteral("gone/Bookmarks")), 2, records));
}

// Values that are not UTF-8 (a password another program saved in Latin-1, bytes cut mid-character) are written
// back as they were read while the record's text stays the same; an edited value is written as UTF-8.
TEST(BookmarksFile, ValuesKeepTheBytesTheyWereReadFrom)
{
    QTemporaryDir dir;
    const QByteArray latin1 = "Caf\xe9\nh\nj\xfcrgen\np\xe4ss\xdf\n21\nFTP\n/\n";
    const QByteArray cut = "Cut \xc3\nh2\nu\n\xff\xfe\x80\n21\nSFTP\r\n/d\n";
    const QString path = put(dir,
        "\xef\xbb\xbf"
        "2\r\n"
            + latin1 + cut);

    BookmarksFile::Bookmarks read = BookmarksFile::read(path, BookmarksFile::FileLines::Kept);
    ASSERT_EQ(read.records.size(), 2);
    EXPECT_EQ(read.records[0].details.password, QString::fromUtf8("p\xe4ss\xdf")) << "shown as the reader decodes it";
    ASSERT_TRUE(BookmarksFile::write(path, 2, read.records));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray lfCut = cut;
    lfCut.replace("\r\n", "\n");
    EXPECT_EQ(file.readAll(), "2\n" + latin1 + lfCut) << "only the line ends and the byte order mark change";
    file.close();

    read.records[1].details.host = QStringLiteral("h\u00e9");
    read.records[0].name = QStringLiteral("Caf\u00e9");
    ASSERT_TRUE(BookmarksFile::write(path, 2, read.records));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        "2\nCaf\xc3\xa9\nh\nj\xfcrgen\np\xe4ss\xdf\n21\nFTP\n/\nCut \xc3\nh\xc3\xa9\nu\n\xff\xfe\x80\n21\nSFTP\n/d\n");

    // The menu's reader keeps no bytes: it writes nothing back.
    EXPECT_TRUE(BookmarksFile::readFirst(path, 1).records[0].fileLines.isEmpty());
}

TEST(BookmarksFile, TheSettingNamesTheFileAndTheDataFolderIsMadeFirst)
{
    const QString data = platform::ColonPath::resolve(DataPaths::DataFolder);
    ASSERT_FALSE(QFileInfo(data).isDir());
    EXPECT_EQ(BookmarksFile::path(DataPaths::DefaultBookmarksFile), data + QStringLiteral("/Tarvel Quenby Bookmarks"));
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(BookmarksFile::path(QStringLiteral("/home/someone/B.kvb")), QStringLiteral("/home/someone/B.kvb"));
    EXPECT_TRUE(BookmarksFile::path(QString()).isEmpty());
    EXPECT_TRUE(BookmarksFile::path(QStringLiteral("Volume:Folder:B")).isEmpty());
}

} // namespace
