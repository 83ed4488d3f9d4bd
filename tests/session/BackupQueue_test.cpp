#include "session/BackupQueue.h"
#include "support/BackupRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using ftpkit::FTPListItem;
using ftpkit::FTPQueueItem;
using Kind = ftpkit::FTPQueueItem::Kind;

FTPListItem listed(const QString &name, const char *type, double size = 100)
{
    FTPListItem item;
    item.Name = name;
    const QString kind = QString::fromLatin1(type);
    item.Kind = kind == QLatin1String("File") ? ftpkit::ItemKind::File
        : kind == QLatin1String("Directory")  ? ftpkit::ItemKind::Directory
        : kind == QLatin1String("Link")       ? ftpkit::ItemKind::Link
                                              : ftpkit::ItemKind::Other;
    item.Size = size;
    return item;
}

BackupQueue::Setup setup(bool restore, const QString &batch = QStringLiteral("B"))
{
    BackupQueue::Setup s;
    s.restore = restore;
    s.remoteFolder = QStringLiteral("/pub");
    s.times = { QStringLiteral("2026-01-02 10:00:00"), QStringLiteral("2026-01-09 10:00:00"),
        QStringLiteral("2026-01-02 10-00-00") };
    s.backupsLocation = QStringLiteral(":Tarvel Quenby Data:Backups:");
    s.backupsFolder = QStringLiteral("/prefs/Tarvel Quenby Data/Backups");
    s.batchName = batch;
    return s;
}

// One line an item: kind, remote, local, binary forced, hidden entries, dependency.
QStringList steps(const ftpkit::FTPQueue &queue)
{
    QStringList lines;
    for (int i = 0; i < queue.Count(); ++i) {
        const FTPQueueItem &item = queue.Item(i);
        const char *const kinds[] = { "get", "getdir", "put", "putdir", "delete" };
        QString line = QString::fromLatin1(kinds[int(item.kind)]) + QLatin1Char(' ') + item.remotePath;
        if (!item.localPath.isEmpty())
            line += QStringLiteral(" <> ") + item.localPath;
        if (item.kind == Kind::Delete && item.isDirectory)
            line += QStringLiteral(" folder");
        if (item.customMode && !item.isText)
            line += QStringLiteral(" binary");
        if (item.allFiles)
            line += QStringLiteral(" all");
        if (item.fileWhenNoFolder)
            line += QStringLiteral(" or-file");
        if (item.dependsOnPrevious)
            line += QStringLiteral(" after");
        lines << line;
    }
    return lines;
}

TEST(BackupQueue, WithRestoreOnEachRemovalWaitsForItsBinaryCopy)
{
    BackupQueue queue(setup(true));
    queue.addRemoval(listed(QStringLiteral("x.txt"), "File"));
    queue.addRemoval(listed(QStringLiteral("d"), "Directory"));
    queue.addRemoval(listed(QStringLiteral("www"), "Link"));
    queue.addRemoval(listed(QStringLiteral("fifo"), ""));
    EXPECT_EQ(steps(queue.queue()),
        (QStringList { "get /pub/x.txt <> /prefs/Tarvel Quenby Data/Backups/B/x.txt binary", "delete /pub/x.txt after",
            // A folder comes down under a partial name, and gets its own once it came whole.
            "getdir /pub/d <> /prefs/Tarvel Quenby Data/Backups/B/.tqpart-000001 binary all",
            "delete /pub/d folder after",
            // A link is removed itself, with no copy and no record.
            "delete /pub/www", "getdir /pub/fifo <> /prefs/Tarvel Quenby Data/Backups/B/.tqpart-000002 binary all",
            "delete /pub/fifo folder after" }));
    ASSERT_EQ(queue.records().size(), 3);
    EXPECT_EQ(queue.records().at(0),
        (BackupRecord { "/pub", "x.txt", "2026-01-02 10:00:00", "File", "100B", ":Tarvel Quenby Data:Backups:B:x.txt",
            "2026-01-09 10:00:00" }));
    EXPECT_EQ(queue.records().at(1).itemType, QStringLiteral("Directory"));
    EXPECT_EQ(queue.records().at(1).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:d"));
    EXPECT_EQ(queue.records().at(2).itemName, QStringLiteral("fifo"));
    // Each copy is kept, and recorded, once it came whole, before the removal that depends on it runs.
    for (const int copy : { 0, 2, 5 })
        EXPECT_TRUE(bool(queue.queue().Item(copy).commit)) << copy;
    EXPECT_FALSE(bool(queue.queue().Item(1).commit));
}

// Without restore no copy is made, so no record either: Restore would offer a copy that does not exist.
TEST(BackupQueue, WithRestoreOffNothingIsCopiedOrRecorded)
{
    BackupQueue queue(setup(false, QString()));
    const FTPListItem old = listed(QStringLiteral("a.txt"), "File");
    queue.addUpload(QStringLiteral("/home/u/a.txt"), QStringLiteral("a.txt"), false, &old);
    queue.addUpload(QStringLiteral("/home/u/b"), QStringLiteral("b"), true, nullptr);
    queue.addRemoval(listed(QStringLiteral("c.txt"), "File"));
    EXPECT_EQ(steps(queue.queue()),
        (QStringList { "put /pub/a.txt <> /home/u/a.txt", "putdir /pub/b <> /home/u/b", "delete /pub/c.txt" }));
    EXPECT_TRUE(queue.records().isEmpty());
    EXPECT_TRUE(queue.problems().isEmpty());
}

// Two copies of one name in a batch: the second gets a name of its own.
TEST(BackupQueue, TwoCopiesOfOneNameGetNamesOfTheirOwn)
{
    BackupQueue queue(setup(true));
    const FTPListItem old = listed(QStringLiteral("a.txt"), "File");
    queue.addUpload(QStringLiteral("/home/u/a.txt"), QStringLiteral("a.txt"), false, &old);
    queue.addUpload(QStringLiteral("/home/u/A.TXT"), QStringLiteral("A.TXT"), false, &old);
    ASSERT_EQ(queue.records().size(), 2);
    EXPECT_EQ(queue.records().at(1).itemName, QStringLiteral("a.txt"));
    EXPECT_EQ(queue.records().at(1).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:a.txt (2)"));

    // A name of the partial downloads' pattern would be taken for what a crash left, and swept at start.
    BackupQueue partial(setup(true));
    partial.addRemoval(listed(QStringLiteral(".tqpart-abc123"), "File"));
    partial.addRemoval(listed(QStringLiteral(".tqpart-abc1234"), "File"));
    ASSERT_EQ(partial.records().size(), 2);
    EXPECT_EQ(partial.records().at(0).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:.tqpart-abc123 (2)"));
    EXPECT_EQ(partial.records().at(1).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:.tqpart-abc1234"));
}

// An upload onto a link writes into what it leads to, so its copy is made through the link: as a folder,
// or as a file when the server will not change into it. A removal takes the link alone.
TEST(BackupQueue, ALinkReplacedIsCopiedThroughItAndALinkRemovedIsNot)
{
    BackupQueue queue(setup(true));
    const FTPListItem link = listed(QStringLiteral("www"), "Link");
    queue.addUpload(QStringLiteral("/home/u/www"), QStringLiteral("www"), false, &link);
    queue.addRemoval(link);
    EXPECT_EQ(steps(queue.queue()),
        (QStringList { "getdir /pub/www <> /prefs/Tarvel Quenby Data/Backups/B/.tqpart-000000 binary all or-file",
            "put /pub/www <> /home/u/www after", "delete /pub/www" }));
    ASSERT_EQ(queue.records().size(), 1);
    EXPECT_EQ(queue.records().first().itemType, QStringLiteral("Link"));
}

// A restore is an upload that replaces: the listed item is copied and recorded first, and the copy put back
// goes exactly as it was kept, binary whatever its name and a folder with its hidden entries.
TEST(BackupQueue, ARestoredCopyGoesExactlyAfterTheCopyOfWhatItReplaces)
{
    BackupQueue queue(setup(true));
    const FTPListItem file = listed(QStringLiteral("notes.txt"), "File");
    const FTPListItem folder = listed(QStringLiteral("site"), "Directory");
    queue.addUpload(
        QStringLiteral("/b/1/notes.txt"), QStringLiteral("notes.txt"), false, &file, BackupQueue::Copying::Exact);
    queue.addUpload(QStringLiteral("/b/1/site"), QStringLiteral("site"), true, &folder, BackupQueue::Copying::Exact);
    queue.addUpload(
        QStringLiteral("/b/1/gone.txt"), QStringLiteral("gone.txt"), false, nullptr, BackupQueue::Copying::Exact);
    EXPECT_EQ(steps(queue.queue()),
        (QStringList { "get /pub/notes.txt <> /prefs/Tarvel Quenby Data/Backups/B/notes.txt binary",
            "put /pub/notes.txt <> /b/1/notes.txt binary after",
            "getdir /pub/site <> /prefs/Tarvel Quenby Data/Backups/B/.tqpart-000001 binary all",
            "putdir /pub/site <> /b/1/site binary all after", "put /pub/gone.txt <> /b/1/gone.txt binary" }));
    ASSERT_EQ(queue.records().size(), 2);
    EXPECT_EQ(queue.records().at(0).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:notes.txt"));
    EXPECT_EQ(queue.records().at(1).itemName, QStringLiteral("site"));
}

TEST(BackupQueue, AnItemWithoutACopyStaysAndTheUserHearsWhich)
{
    BackupQueue queue(setup(true));
    queue.addRemoval(listed(QStringLiteral("a/b"), "File"));
    const FTPListItem colon = listed(QStringLiteral("x:y"), "File");
    queue.addUpload(QStringLiteral("/home/u/x:y"), QStringLiteral("x:y"), false, &colon);
    EXPECT_EQ(steps(queue.queue()),
        (QStringList {
            "get /pub/x:y <> /prefs/Tarvel Quenby Data/Backups/B/x:y binary", "put /pub/x:y <> /home/u/x:y after" }));
    ASSERT_EQ(queue.records().size(), 1);
    // ":" is a character of the name: the colon path writes it as "/".
    EXPECT_EQ(queue.records().at(0).copyLocation, QStringLiteral(":Tarvel Quenby Data:Backups:B:x/y"));
    EXPECT_EQ(
        queue.problems(), QStringList { "\"a/b\" was kept: its name cannot be the name of a local backup copy." });

    BackupQueue::Setup unmade = setup(true, QString());
    unmade.batchProblem = QStringLiteral("No space left on device");
    BackupQueue noBatch(unmade);
    noBatch.addRemoval(listed(QStringLiteral("z"), "File"));
    EXPECT_EQ(noBatch.queue().Count(), 0);
    EXPECT_TRUE(noBatch.records().isEmpty());
    EXPECT_EQ(noBatch.problems(),
        QStringList { "\"z\" was kept: the folder for its backup copy could not be made: No space left on device." });
}

TEST(BackupQueue, AfterTheRunItSaysWhatWasKeptAndWhatWasNotRemovedOrUploaded)
{
    BackupQueue queue(setup(true));
    queue.addRemoval(listed(QStringLiteral("kept.bin"), "File"));
    queue.addRemoval(listed(QStringLiteral("gone.bin"), "File"));
    queue.addRemoval(listed(QStringLiteral("box"), "Directory"));
    queue.addRemoval(listed(QStringLiteral("link"), "Link"));
    const FTPListItem old = listed(QStringLiteral("r.txt"), "File");
    queue.addUpload(QStringLiteral("/home/u/R.TXT"), QStringLiteral("R.TXT"), false, &old);
    queue.addUpload(QStringLiteral("/home/u/new.bin"), QStringLiteral("new.bin"), false, nullptr);
    queue.addUpload(QStringLiteral("/home/u/fine.bin"), QStringLiteral("fine.bin"), false, nullptr);
    ftpkit::FTPQueue results = queue.queue();
    const auto set = [&](int index, FTPQueueItem::Result result, const char *failure = "") {
        results.item(index).result = result;
        results.item(index).failure = QString::fromUtf8(failure);
    };
    using R = FTPQueueItem::Result;
    set(0, R::Failed, "550 Refused.");
    set(1, R::Skipped, "Not run.");
    set(2, R::Succeeded);
    set(3, R::Succeeded);
    set(4, R::Succeeded);
    set(5, R::Failed, "/pub/box/inner/x: 550 Permission denied.");
    set(6, R::Failed, "550 No.");
    set(7, R::Failed, "550 Busy.");
    set(8, R::Skipped, "Not run.");
    set(9, R::Failed, "553 Could not create file.");
    set(10, R::Succeeded);
    // What the copies not kept may have left, where they came down: for the folder kept, nothing.
    EXPECT_EQ(queue.pathsWithoutCopy(),
        (QStringList { "/prefs/Tarvel Quenby Data/Backups/B/kept.bin", "/prefs/Tarvel Quenby Data/Backups/B/r.txt" }));
    EXPECT_FALSE(queue.noCopyKept());
    EXPECT_EQ(queue.problems(),
        (QStringList { "\"kept.bin\" was kept: its backup copy could not be made: 550 Refused.",
            "\"box\" could not be removed: /pub/box/inner/x: 550 Permission denied.",
            "\"link\" could not be removed: 550 No.",
            // The listed item stays; the upload had the local item's name.
            "\"r.txt\" was kept: its backup copy could not be made: 550 Busy.",
            "\"new.bin\" could not be uploaded: 553 Could not create file." }));
}

} // namespace
