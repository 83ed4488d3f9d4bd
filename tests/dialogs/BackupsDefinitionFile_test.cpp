/*
 * Checks the backups definition file's reader and writers. The file is a count line followed by
 * records of seven lines each. Each case builds a file in a temporary folder from record() text,
 * or passes fields() values. It then compares what read, append, appendAll and remove return, and
 * the exact bytes and mode left on disk, across count, line-end, encoding and cut-short cases.
 */
#include "controller/DataPaths.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ColonPath.h"
#include "support/BackupRecords.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Writes the bytes to a file named Backups_Definition in the folder and returns its path. A failed
// open is reported but the path is still returned, so the case goes on.
QString writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("Backups_Definition"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// One record as the file holds it: folder, name, date, kind, size, colon path of the copy and
// keep-until date, each ending in a newline. Records can therefore be joined after a count line.
QByteArray record(const QByteArray &name)
{
    return "/pub\n" + name + "\n2026-01-02 10:00:00\nFile\n1K\n:Tarvel Quenby Data:Backups:b:" + name
        + "\n2026-01-09 10:00:00\n";
}

TEST(BackupsDefinitionFile, ReadsOneRecordOfSevenFieldsPerRecordInFileOrder)
{
    QTemporaryDir dir;
    const auto records = BackupsDefinitionFile::read(writeFile(dir, "2\n" + record("a.txt") + record("b.txt")));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].itemName, QStringLiteral("a.txt"));
    EXPECT_EQ(records[1],
        (BackupRecord { "/pub", "b.txt", "2026-01-02 10:00:00", "File", "1K", ":Tarvel Quenby Data:Backups:b:b.txt",
            "2026-01-09 10:00:00" }));
}

TEST(BackupsDefinitionFile, TheCountAndTheEndOfTheFileBoundTheRecords)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        int rows;
    };
    // The records read are the fewer of the count and the whole records present: a count of 5 over
    // one record gives 1, and 1 over two gives 1. Text after the count's digits is ignored, a
    // count that is no number gives none, and a CR before each LF is dropped.
    const Case cases[] = {
        { "count larger than the file", "5\n" + record("a"), 1 },
        { "count smaller than the file", "1\n" + record("a") + record("b"), 1 },
        { "count with trailing text", "2 records\n" + record("a") + record("b"), 2 },
        { "no count", "x\n" + record("a"), 0 },
        { "empty file", "", 0 },
        { "CRLF line ends", "1\r\n/pub\r\na\r\nd\r\nFile\r\n1K\r\nloc\r\nkeep\r\n", 1 },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        EXPECT_EQ(BackupsDefinitionFile::read(writeFile(dir, c.text)).size(), c.rows) << c.what;
    }
    // A file that does not exist reads as an empty list.
    EXPECT_TRUE(BackupsDefinitionFile::read(QStringLiteral("/nonexistent/Backups_Definition")).isEmpty());
}

// Its path says where the file is and makes nothing: the folders are made where the program starts and where an
// operation begins.
TEST(BackupsDefinitionFile, ItsPathIsInTheBackupsFolderAndMakesNothing)
{
    const QString folder = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    // The case needs the backups folder absent beforehand, so the final check can show that path()
    // made nothing.
    ASSERT_FALSE(QFileInfo(folder).isDir());
    EXPECT_EQ(BackupsDefinitionFile::path(), folder + QStringLiteral("/Backups_Definition"));
    EXPECT_FALSE(QFileInfo(folder).exists());
}

// The owner, group and other bits of a file's mode.
constexpr QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

BackupRecord fields(const QString &name)
{
    return { QStringLiteral("/pub"), name, QStringLiteral("2026-01-02 10:00:00"), QStringLiteral("File"),
        QStringLiteral("1K"), QStringLiteral(":Tarvel Quenby Data:Backups:b:") + name,
        QStringLiteral("2026-01-09 10:00:00") };
}

// The count written is the number of records readers find, the new one among them; nothing old is lost.
TEST(BackupsDefinitionFile, AnAppendIsAlwaysFoundAndKeepsEveryOldLine)
{
    struct Case
    {
        const char *what;
        QByteArray before; // null: no file
        QByteArray after;
    };
    // The new record goes right after the last whole record the count covers, and the count
    // becomes that number plus one. A count of 2 over three records puts it before the third and
    // writes 3. A count of 99999999999999 over one record writes 2.
    const QByteArray a = record("a"), b = record("b"), c = record("c"), n = record("new");
    // A missing, negative or unreadable count is taken as 0, so the new record goes first with a
    // count of 1. A missing final line end is added. CRLF records keep their bytes while the count
    // line is written with LF.
    const Case cases[] = {
        { "the first record ever", QByteArray(), "1\n" + n },
        { "an append to three", "3\n" + a + b + c, "4\n" + a + b + c + n },
        { "a count short of the records", "2\n" + a + b + c, "3\n" + a + b + n + c },
        { "no count", "x\n" + a, "1\n" + n + a },
        { "an absurd count", "99999999999999\n" + a, "2\n" + a + n },
        { "a negative count", "-4\n" + a, "1\n" + n + a },
        { "a record cut short", "2\n" + a + "/pub\nb\n", "2\n" + a + n + "/pub\nb\n" },
        { "no final line end", "1\n" + a.chopped(1), "2\n" + a + n },
        { "CRLF lines", "1\r\n/pub\r\na\r\nd\r\nFile\r\n1K\r\nloc\r\nkeep\r\n",
            "2\n/pub\r\na\r\nd\r\nFile\r\n1K\r\nloc\r\nkeep\r\n" + n },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path
            = c.before.isNull() ? dir.filePath(QStringLiteral("Backups_Definition")) : writeFile(dir, c.before);
        ASSERT_TRUE(BackupsDefinitionFile::append(path, fields(QStringLiteral("new")))) << c.what;
        EXPECT_EQ(readFile(path), c.after) << c.what;
        const auto records = BackupsDefinitionFile::read(path);
        ASSERT_FALSE(records.isEmpty()) << c.what;
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const BackupRecord &r) {
            return r.itemName == QLatin1String("new");
        })) << c.what;
        // Every append leaves the file readable and writable by its owner only, even when the file
        // existed with a wider mode.
        EXPECT_EQ(QFile::permissions(path) & modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner) << c.what;
    }
}

// An operation's records go in with one write, and the file is what one append after the other makes.
TEST(BackupsDefinitionFile, SeveralRecordsAppendAsOneAfterTheOther)
{
    const QByteArray a = record("a"), b = record("b");
    QTemporaryDir dir;
    // Both files start with a count of 2 over three records, so the placement rule applies alike
    // to the two-record write and to the two single appends.
    const QString together = writeFile(dir, "2\n" + a + b + a);
    const QString apart = dir.filePath(QStringLiteral("apart"));
    {
        QFile copy(apart);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("2\n" + a + b + a);
    }
    ASSERT_TRUE(
        BackupsDefinitionFile::appendAll(together, { fields(QStringLiteral("x")), fields(QStringLiteral("y")) }));
    ASSERT_TRUE(BackupsDefinitionFile::append(apart, fields(QStringLiteral("x"))));
    ASSERT_TRUE(BackupsDefinitionFile::append(apart, fields(QStringLiteral("y"))));
    EXPECT_EQ(readFile(together), readFile(apart));
    // Four: a, b, x and y are counted, and the third record stays after them beyond the count.
    EXPECT_EQ(BackupsDefinitionFile::read(together).size(), 4);
}

TEST(BackupsDefinitionFile, AFileThatCannotBeReadIsNeverRewritten)
{
    QTemporaryDir dir;
    // A folder in the file's place opens for no one, root included.
    const QString path = dir.filePath(QStringLiteral("Backups_Definition"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    // The folder makes the append fail and is left with its content. An empty path fails too.
    EXPECT_FALSE(BackupsDefinitionFile::append(path, fields(QStringLiteral("new"))));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_FALSE(BackupsDefinitionFile::append(QString(), fields(QStringLiteral("new"))));
}

TEST(BackupsDefinitionFile, ValuesWithLineBreaksNeverShiftTheRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Backups_Definition"));
    // The line break is written as a blank, so this record still takes seven lines and the next
    // one reads in its place.
    ASSERT_TRUE(BackupsDefinitionFile::append(path, fields(QStringLiteral("two\nlines"))));
    ASSERT_TRUE(BackupsDefinitionFile::append(path, fields(QStringLiteral("next"))));
    const auto records = BackupsDefinitionFile::read(path);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].itemName, QStringLiteral("two lines"));
    EXPECT_EQ(records[1].keepUntil, QStringLiteral("2026-01-09 10:00:00"));
}

// Each line is one field in its place, whatever it holds; what a reader cannot decode is still written back
// as it was.
TEST(BackupsDefinitionFile, OddRecordsReadFieldByFieldAndTheirBytesSurviveAnAppend)
{
    // Bytes that are not valid UTF-8.
    const QByteArray latin1 = "/pub\nd\xe9j\xe0.txt\n2026-01-02 10:00:00\nFile\n1K\nloc\nkeep\n";
    // Count 3 over a whole odd record, a record of six empty lines, and one cut short after two
    // lines.
    const QByteArray before = "3\n" + latin1 + "/pub\n\n\n\n\n\n\n" + "/pub\ncut\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, before);
    const QList<BackupRecord> records = BackupsDefinitionFile::read(path);
    ASSERT_EQ(records.size(), 3);
    // Undecodable bytes read as replacement characters, yet the append below must write the
    // original bytes back.
    EXPECT_EQ(records[0].itemName, QStringLiteral("d\ufffdj\ufffd.txt"));
    EXPECT_EQ(records[0].keepUntil, QStringLiteral("keep"));
    EXPECT_EQ(records[1], (BackupRecord { "/pub", "", "", "", "", "", "" })) << "empty lines are empty fields";
    EXPECT_EQ(records[2], (BackupRecord { "/pub", "cut", "", "", "", "", "" })) << "cut short at the end";

    ASSERT_TRUE(BackupsDefinitionFile::append(path, fields(QStringLiteral("new"))));
    // The two whole records stay counted, so the new one is the third and goes before the
    // cut-short lines, and the count stays 3.
    EXPECT_EQ(readFile(path), "3\n" + latin1 + "/pub\n\n\n\n\n\n\n" + record("new") + "/pub\ncut\n");
}

// The records of copies that were not made go again, one for each given, in one write; every other line keeps
// its bytes, and a file that cannot be read is never rewritten.
TEST(BackupsDefinitionFile, RecordsTakenBackLeaveEveryOtherLineAsItWas)
{
    const QByteArray a = record("a"), b = record("b"), c = record("c");
    const QByteArray latin1 = "/pub\nd\xe9j\xe0.txt\n2026-01-02 10:00:00\nFile\n1K\nloc\nkeep\n";
    struct Case
    {
        const char *what;
        QByteArray before;
        QList<BackupRecord> taken;
        QByteArray after;
    };
    // Each given record takes away one equal record, so two b's remove both copies, and the count
    // drops by the number removed. Records beyond the count are not matched. A value with a line
    // break matches its record written with a blank. CRLF input gets an LF count line.
    const Case cases[] = {
        { "one of three", "3\n" + a + b + c, { fields(QStringLiteral("b")) }, "2\n" + a + c },
        { "two, the same twice", "3\n" + b + a + b, { fields(QStringLiteral("b")), fields(QStringLiteral("b")) },
            "1\n" + a },
        { "bytes that are not UTF-8 stay", "2\n" + latin1 + b, { fields(QStringLiteral("b")) }, "1\n" + latin1 },
        { "lines beyond the count stay", "1\n" + a + b + "/pub\ncut\n", { fields(QStringLiteral("a")) },
            "0\n" + b + "/pub\ncut\n" },
        { "a line break written as a blank", "1\n" + record("two lines"), { fields(QStringLiteral("two\nlines")) },
            "0\n" },
        { "CRLF lines", "2\r\n" + QByteArray(a).replace("\n", "\r\n") + c, { fields(QStringLiteral("a")) }, "1\n" + c },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.before);
        ASSERT_TRUE(BackupsDefinitionFile::remove(path, c.taken)) << c.what;
        EXPECT_EQ(readFile(path), c.after) << c.what;
    }

    // Nothing of them there: the file is not written.
    QTemporaryDir dir;
    const QString path = writeFile(dir, "1\n" + a);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // A record that is not in the file gives true with no write; the unchanged read-only mode
    // shows the file was not replaced. A missing file also gives true.
    EXPECT_TRUE(BackupsDefinitionFile::remove(path, { fields(QStringLiteral("x")) }));
    EXPECT_EQ(QFile::permissions(path) & modeBits, QFileDevice::ReadOwner);
    EXPECT_TRUE(
        BackupsDefinitionFile::remove(dir.filePath(QStringLiteral("missing")), { fields(QStringLiteral("a")) }));

    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    // A folder in the file's place makes remove fail and is left with its content.
    EXPECT_FALSE(BackupsDefinitionFile::remove(folder, { fields(QStringLiteral("a")) }));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

} // namespace
