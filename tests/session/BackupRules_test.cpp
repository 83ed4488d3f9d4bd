#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "session/BackupBatch.h"
#include "session/BackupRules.h"
#include "support/BackupRecords.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace BackupRules;

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(BackupRules, AnOperationFixesItsDateKeepUntilAndStampOnce)
{
    struct Case
    {
        QDateTime now;
        int days;
        QString date;
        QString keepUntil;
        QString stamp;
    };
    const Case cases[] = {
        { at(2025, 12, 25, 22, 15, 30), 10, "2025-12-25 22:15:30", "2026-01-04 22:15:30", "2025-12-25 22-15-30" },
        { at(2024, 2, 28, 9, 0, 0), 1, "2024-02-28 09:00:00", "2024-02-29 09:00:00", "2024-02-28 09-00-00" },
        { at(2026, 3, 1, 0, 0, 1), 0, "2026-03-01 00:00:01", "2026-03-01 00:00:01", "2026-03-01 00-00-01" },
        // A setting no window would store still gives a date.
        { at(2026, 3, 1, 0, 0, 1), -5, "2026-03-01 00:00:01", "2026-03-01 00:00:01", "2026-03-01 00-00-01" },
        { at(2026, 3, 1, 0, 0, 1), 2147483647, "2026-03-01 00:00:01", "2126-02-05 00:00:01", "2026-03-01 00-00-01" },
    };
    for (const Case &c : cases) {
        const BackupTimes times = backupTimes(c.now, c.days);
        EXPECT_EQ(times.dateText, c.date) << c.days;
        EXPECT_EQ(times.keepUntilText, c.keepUntil) << c.days;
        EXPECT_EQ(times.batchStamp, c.stamp) << c.days;
        EXPECT_TRUE(isLocalName(times.batchStamp));
    }
}

TEST(BackupRules, ARecordHoldsTheSevenFieldsInTheirOrder)
{
    ftpkit::FTPListItem item;
    item.Name = QStringLiteral("report.pdf");
    item.Size = 2048;
    item.Kind = ftpkit::ItemKind::File;
    const BackupTimes times = backupTimes(at(2026, 1, 2, 10, 0, 0), 7);
    const QString location = copyLocation(DataPaths::BackupsLocation, times.batchStamp, item.Name);
    EXPECT_EQ(backupRecord(item, QStringLiteral("/pub"), times, location),
        (BackupRecord { "/pub", "report.pdf", "2026-01-02 10:00:00", "File", "2K",
            ":Tarvel Quenby Data:Backups:2026-01-02 10-00-00:report.pdf", "2026-01-09 10:00:00" }));
}

TEST(BackupRules, CopiesOfOneNameInABatchGetNumberedNames)
{
    BatchNames names;
    EXPECT_EQ(names.take(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(names.take(QStringLiteral("a.txt (2)")), QStringLiteral("a.txt (2)"));
    EXPECT_EQ(names.take(QStringLiteral("a.txt")), QStringLiteral("a.txt (3)"));
    EXPECT_EQ(names.take(QStringLiteral("A.txt")), QStringLiteral("A.txt"));
    EXPECT_EQ(names.take(QStringLiteral("a.txt")), QStringLiteral("a.txt (4)"));

    // The suffix of a name that fills the limit takes the place of its last characters, never half of one.
    const QString longest = QString(84, QChar(0x00E9)) + QString(29, QChar(0x20AC)); // 168 + 87 bytes
    const QString full = QString(85, QChar(0x65E5)); // 255 bytes
    for (const QString &name : { full, longest, QString(255, QLatin1Char('x')) }) {
        const QString second = numberedName(name, 2);
        EXPECT_TRUE(second.endsWith(QStringLiteral(" (2)")));
        EXPECT_LE(QFile::encodeName(second).size(), 255);
        EXPECT_TRUE(name.startsWith(second.chopped(4)));
        EXPECT_TRUE(isLocalName(second));
    }
    const QString emoji = QString(63, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(48);
    EXPECT_EQ(QFile::encodeName(emoji).size(), 255);
    EXPECT_FALSE(numberedName(emoji, 12).chopped(5).back().isHighSurrogate());
}

// Whatever the server calls an item, its copy is one file in the batch folder, or none at all; and the
// record's colon path leads to that very file.
TEST(BackupRules, HostileRemoteNamesNeverLeaveTheBatchFolder)
{
    QTemporaryDir backups;
    ASSERT_TRUE(QDir(backups.path()).mkdir(QStringLiteral("batch")));
    const QString batchFolder = backups.filePath(QStringLiteral("batch"));
    struct Case
    {
        QString name;
        bool copied;
    };
    const Case cases[] = {
        { QStringLiteral(":"), true },
        { QStringLiteral("a:b"), true },
        { QStringLiteral("::"), true },
        { QStringLiteral(".."), false },
        { QStringLiteral("."), false },
        { QString(), false },
        { QStringLiteral("a/b"), false },
        { QStringLiteral("/abs"), false },
        { QStringLiteral("../../etc/passwd"), false },
        { QStringLiteral("ends in blanks  "), true },
        { QStringLiteral(" "), true },
        { QStringLiteral(".hidden"), true },
        { QString::fromUtf8("nul\0inside", 10), false },
        { QString(255, QLatin1Char('n')), true },
        { QString(256, QLatin1Char('n')), false },
        { QString(85, QChar(0x65E5)), true },
        { QString(86, QChar(0x65E5)), false },
    };
    for (const Case &c : cases) {
        const std::string what = c.name.toStdString();
        const QString path = copyPath(backups.path(), QStringLiteral("batch"), c.name);
        EXPECT_EQ(!path.isEmpty(), c.copied) << what;
        if (path.isEmpty())
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << what;
        file.close();
        EXPECT_EQ(QFileInfo(path).canonicalPath(), QFileInfo(batchFolder).canonicalFilePath()) << what;
        EXPECT_EQ(QFileInfo(path).fileName(), c.name) << what;
        const std::string resolved = platform::ColonPath::resolve(
            copyLocation(QStringLiteral(":Backups:"), QStringLiteral("batch"), c.name).toStdString(),
            QFile::encodeName(QFileInfo(backups.path()).path()).toStdString())
                                         .path;
        EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(resolved)),
            QFileInfo(backups.path()).path() + QStringLiteral("/Backups/batch/") + c.name)
            << what;
    }
    // Only the expected files were made, all of them in the batch folder.
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "batch" });
    EXPECT_TRUE(copyPath(backups.path(), QStringLiteral(".."), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(copyPath(QString(), QStringLiteral("batch"), QStringLiteral("x")).isEmpty());
}

TEST(BackupBatch, EachOperationGetsAFolderOfItsOwn)
{
    QTemporaryDir backups;
    const QString stamp = QStringLiteral("2026-01-02 10-00-00");
    EXPECT_EQ(BackupBatch::makeFolder(backups.path(), stamp), stamp);
    EXPECT_EQ(BackupBatch::makeFolder(backups.path(), stamp), stamp + QStringLiteral(" (2)"));
    // A link of the next name is never taken for a folder of ours, nor followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), backups.filePath(stamp + QStringLiteral(" (3)"))));
    ASSERT_TRUE(
        QFile::link(backups.filePath(QStringLiteral("nowhere")), backups.filePath(stamp + QStringLiteral(" (4)"))));
    EXPECT_EQ(BackupBatch::makeFolder(backups.path(), stamp), stamp + QStringLiteral(" (5)"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(QFile::permissions(backups.filePath(stamp)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // A folder that cannot be made says why, in the system's words.
    QString why;
    EXPECT_TRUE(BackupBatch::makeFolder(backups.filePath(QStringLiteral("missing")), stamp, &why).isEmpty());
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
    why.clear();
    EXPECT_TRUE(BackupBatch::makeFolder(QString(), stamp, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

// A copy is kept only once it came whole: a folder gets its own name from its partial one, then its record is
// written. A name already there is never replaced, and a record that cannot be written takes its copy with it;
// each says why.
TEST(BackupBatch, ACopyIsNamedAndRecordedOnlyOnceItCameWhole)
{
    ASSERT_TRUE(DataPaths::makeFolders());
    const QString backups = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    const QString definition = BackupsDefinitionFile::path();
    const QString batch = backups + QStringLiteral("/b");
    const QString partial = partialCopyPath(backups, QStringLiteral("b"), 1);
    EXPECT_EQ(partial, batch + QStringLiteral("/.tqpart-000001"));
    writeFile(partial + QStringLiteral("/inner/x.txt"), "x");
    const BackupRecord site
        = backupRecord(QStringLiteral("/pub"), QStringLiteral("site"), QStringLiteral("2026-01-02 10:00:00"),
            QStringLiteral("Directory"), QStringLiteral("1B"), QStringLiteral(":Tarvel Quenby Data:Backups:b:site"));
    EXPECT_EQ(BackupBatch::keep(partial, batch + QStringLiteral("/site"), site), QString());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(readFile(batch + QStringLiteral("/site/inner/x.txt")), "x");
    EXPECT_EQ(BackupsDefinitionFile::read(definition), QList<BackupRecord> { site });

    writeFile(partial + QStringLiteral("/y.txt"), "y");
    EXPECT_EQ(BackupBatch::keep(partial, batch + QStringLiteral("/site"), site),
        QStringLiteral("The copy could not be given its name: ") + QString::fromLocal8Bit(std::strerror(EEXIST)));
    EXPECT_EQ(readFile(batch + QStringLiteral("/site/inner/x.txt")), "x");
    EXPECT_EQ(BackupsDefinitionFile::read(definition).size(), 1);

    // A file comes whole under its own name; its record cannot go into a pipe.
    writeFile(batch + QStringLiteral("/a.txt"), "a");
    ASSERT_TRUE(QFile::remove(definition));
    ASSERT_EQ(::mkfifo(QFile::encodeName(definition).constData(), 0600), 0);
    const QString why = BackupBatch::keep(batch + QStringLiteral("/a.txt"), batch + QStringLiteral("/a.txt"), site);
    EXPECT_TRUE(
        why.startsWith(QStringLiteral("The backup record could not be written to \u201c%1\u201d: ").arg(definition)))
        << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(batch + QStringLiteral("/a.txt")));
}

// At start, what copies cut short by a crash left goes: folders and files under a partial name, and the batch
// folders left with nothing. Copies, names that merely begin alike, and whatever a link leads to stay.
TEST(BackupBatch, AtStartWhatCopiesCutShortLeftGoesAndNothingElse)
{
    QTemporaryDir backups;
    QTemporaryDir elsewhere;
    const QString root = backups.path();
    writeFile(elsewhere.filePath(QStringLiteral("precious")), "p");
    writeFile(root + QStringLiteral("/Backups_Definition"), "0\n");
    writeFile(root + QStringLiteral("/b1/a.txt"), "a");
    writeFile(root + QStringLiteral("/b1/site/x"), "x");
    writeFile(root + QStringLiteral("/b1/.tqpart-abc123 (2)"), "a copy");
    writeFile(root + QStringLiteral("/b1/.tqpart-000001/inner/f"), "cut");
    writeFile(root + QStringLiteral("/b1/.tqpart-k1ll3d"), "cut");
    ASSERT_TRUE(QFile::link(elsewhere.path(), root + QStringLiteral("/b1/.tqpart-000002")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/b2")));
    writeFile(root + QStringLiteral("/b3/.tqpart-000001/f"), "cut");

    BackupBatch::removeLeftovers(root);

    EXPECT_EQ(folderEntries(root), (QStringList { "Backups_Definition", "b1" }));
    EXPECT_EQ(folderEntries(root + QStringLiteral("/b1")),
        (QStringList { ".tqpart-000002", ".tqpart-abc123 (2)", "a.txt", "site" }));
    EXPECT_EQ(readFile(root + QStringLiteral("/b1/site/x")), "x");
    EXPECT_EQ(readFile(elsewhere.filePath(QStringLiteral("precious"))), "p");
}

} // namespace
