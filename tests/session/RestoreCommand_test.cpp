#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "session/RestoreCommand.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using RestoreCommand::locateCopy;

class RestoreCopyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DataPaths::makeFolders());
        backups = platform::ColonPath::resolve(DataPaths::BackupsFolder);
        ASSERT_FALSE(backups.isEmpty());
    }

    void TearDown() override
    {
        // The next case starts from a plain, empty Backups folder.
        QFileInfo(backups).isSymLink() ? void(QFile::remove(backups)) : void(QDir(backups).removeRecursively());
    }

    QString backups;
    QTemporaryDir outside;
};

// Copies inside the Backups folder are taken, by their real path; a record pointing anywhere else is refused
// before anything could be read, whether it says so plainly or through a link.
TEST_F(RestoreCopyTest, OnlyACopyInsideTheBackupsFolderIsTaken)
{
    writeFile(backups + "/2026-01-01 10-00-00/index.html", "<p>");
    writeFile(backups + "/2026-01-01 10-00-00/site/.htaccess", "deny");
    writeFile(backups + "/2026-01-01 10-00-00/a:b", "colon");
    writeFile(outside.filePath("secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), backups + "/2026-01-01 10-00-00/linked.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), backups + "/linked batch"));
    ASSERT_TRUE(QFile::link(backups + "/2026-01-01 10-00-00/index.html", backups + "/2026-01-01 10-00-00/alias"));
    const QString secret = outside.filePath("secret.txt");

    struct Case
    {
        QString location;
        QString path; // empty: refused
        bool isFolder;
        QString problemStart;
    };
    const QString batch = backups + "/2026-01-01 10-00-00";
    const Case cases[] = {
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:index.html", batch + "/index.html", false, "" },
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:site", batch + "/site", true, "" },
        // A "/" in a colon path's component is the ":" of the remote name.
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:a/b", batch + "/a:b", false, "" },
        // A link to a copy within the folder is that copy.
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:alias", batch + "/index.html", false, "" },
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:linked.txt", "", false,
            "Its backup copy lies outside the Backups folder: " + secret },
        { ":Tarvel Quenby Data:Backups:linked batch:secret.txt", "", false,
            "Its backup copy lies outside the Backups folder: " + secret },
        { secret, "", false, "Its backup copy lies outside the Backups folder: " + secret },
        { batch + "/../../My Settings", "", false, "Its backup copy lies outside the Backups folder: " },
        { ":Tarvel Quenby Data:My Settings", "", false, "Its backup copy lies outside the Backups folder: " },
        { ":Tarvel Quenby Data:Backups", "", false, "Its backup copy lies outside the Backups folder: " },
        { ":Tarvel Quenby Data:Backups:", "", false, "Its backup copy lies outside the Backups folder: " },
        { "/etc/never-there", "", false, "Its backup copy lies outside the Backups folder: /etc/never-there" },
        { ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:gone.txt", "", false,
            "Its backup copy is missing: " + batch + "/gone.txt" },
        { ":Tarvel Quenby Data:Backups:..:My Settings", "", false,
            "Its backup copy location names no place on this computer: " },
        { "Macintosh HD:Users:x:secret", "", false, "Its backup copy location names no place on this computer: " },
        { "", "", false, "Its backup copy location names no place on this computer: " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const RestoreCommand::Copy copy = locateCopy(c.location);
        EXPECT_EQ(copy.path, c.path);
        EXPECT_EQ(copy.isFolder, c.isFolder);
        if (c.path.isEmpty())
            EXPECT_TRUE(copy.problem.startsWith(c.problemStart)) << copy.problem.toStdString();
        else
            EXPECT_TRUE(copy.problem.isEmpty()) << copy.problem.toStdString();
    }
}

// A Backups folder that is itself a link: the copies are where it points, and taken there.
TEST_F(RestoreCopyTest, ABackupsFolderThatIsALinkHoldsItsCopiesWhereItPoints)
{
    ASSERT_TRUE(QDir(backups).removeRecursively());
    const QString real = outside.filePath("real backups");
    writeFile(real + "/batch/kept.bin", "kept");
    ASSERT_TRUE(QFile::link(real, backups));
    const RestoreCommand::Copy copy = locateCopy(":Tarvel Quenby Data:Backups:batch:kept.bin");
    EXPECT_TRUE(copy.problem.isEmpty()) << copy.problem.toStdString();
    EXPECT_EQ(copy.path, QFileInfo(real + "/batch/kept.bin").canonicalFilePath());
}

// What could not be uploaded as it is, or would hold the program waiting, is refused: a pipe, a file or a
// folder that cannot be read.
TEST_F(RestoreCopyTest, APipeOrAnUnreadableCopyIsRefused)
{
    const QString batch = backups + "/batch";
    ASSERT_TRUE(QDir().mkpath(batch));
    ASSERT_EQ(mkfifo(QFile::encodeName(batch + "/pipe").constData(), 0600), 0);
    RestoreCommand::Copy copy = locateCopy(":Tarvel Quenby Data:Backups:batch:pipe");
    EXPECT_TRUE(copy.path.isEmpty());
    EXPECT_EQ(copy.problem, "Its backup copy is neither a file nor a folder: " + batch + "/pipe");

    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeFile(batch + "/locked.bin", "x");
    ASSERT_TRUE(QFile::setPermissions(batch + "/locked.bin", QFileDevice::WriteOwner));
    copy = locateCopy(":Tarvel Quenby Data:Backups:batch:locked.bin");
    EXPECT_TRUE(copy.path.isEmpty());
    EXPECT_TRUE(copy.problem.startsWith("Its backup copy cannot be read: " + batch + "/locked.bin"))
        << copy.problem.toStdString();
    ASSERT_TRUE(QDir().mkpath(batch + "/closed"));
    ASSERT_TRUE(QFile::setPermissions(batch + "/closed", QFileDevice::WriteOwner));
    copy = locateCopy(":Tarvel Quenby Data:Backups:batch:closed");
    EXPECT_EQ(copy.problem, "Its backup copy cannot be read: " + batch + "/closed");
    QFile::setPermissions(batch + "/closed", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(RestoreOutcome, TheRestoredMessageComesOnlyWhenNothingWentWrong)
{
    platform::MessageBox box = RestoreCommand::outcome("index.html", {});
    // One apostrophe before the name and none after it, as the message has always read.
    EXPECT_EQ(box.message, QStringLiteral("The item 'index.html has been successfully restored!"));
    EXPECT_TRUE(box.explanation.isEmpty());
    EXPECT_EQ(box.actionButton, QStringLiteral("OK"));
    EXPECT_TRUE(box.cancelButton.isEmpty());

    // The item kept because its own copy failed, or the upload refused: each line of the queue's problems.
    const QStringList problems { "\"index.html\" was kept: its backup copy could not be made: 550 Refused.",
        "\"index.html\" could not be uploaded: 553 Could not create file." };
    box = RestoreCommand::outcome("index.html", problems);
    EXPECT_EQ(box.message, QStringLiteral("The item 'index.html' could not be restored."));
    EXPECT_EQ(box.explanation, problems.join('\n'));
}

} // namespace
