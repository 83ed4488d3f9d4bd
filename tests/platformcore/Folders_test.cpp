/*
 * Tests of Folders and AppVersion against the real environment. The standard places come from HOME
 * and XDG_CONFIG_HOME, and the desktop, documents and downloads folders are made again with mode
 * 0755 when missing. Resources default to ../Resources beside the executable unless setResources
 * overrides them, and privateTemp is an owner-only folder that stays the same between calls. Other
 * cases move a file to the trash and remove trees holding links without following them. Several
 * cases delete and recreate folders under HOME, so running them changes whatever HOME names.
 */
#include "platform/AppVersion.h"
#include "platform/Folders.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Folders;

TEST(Folders, StandardPlacesFollowHomeAndXdg)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(Folders::home(), home);
    // The preferences place must be XDG_CONFIG_HOME exactly, with no folder of its own added below
    // it.
    EXPECT_EQ(Folders::preferences(), qEnvironmentVariable("XDG_CONFIG_HOME"));
    EXPECT_EQ(Folders::desktop(), home + QStringLiteral("/Desktop"));
    EXPECT_EQ(Folders::documents(), home + QStringLiteral("/Documents"));
    EXPECT_EQ(Folders::downloads(), home + QStringLiteral("/Downloads"));
    EXPECT_EQ(Folders::executableFile(), QCoreApplication::applicationFilePath());
}

TEST(Folders, MissingDownloadTargetsAreMadeAsTheFileManagerMakesThem)
{
    // The mask is fixed at 022 so the mode check runs under a known mask. Under it, folders made
    // the way the file manager makes them come out 0755.
    const mode_t oldMask = umask(022);
    const QString home = Folders::home();
    for (const char *name : { "Desktop", "Documents", "Downloads" })
        ASSERT_TRUE(QDir(home + QLatin1Char('/') + QLatin1String(name)).removeRecursively());
    // Each getter is called after its folder was removed and must bring it back as a real
    // directory.
    for (const QString &folder : { Folders::desktop(), Folders::documents(), Folders::downloads() }) {
        struct stat info
        {
        };
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0755u) << folder.toStdString();
    }
    umask(oldMask);

    // A file where the folder should be is left alone: the write into it reports the failure.
    const QString downloads = Folders::downloads();
    // The folder goes first so the blocker file can take its exact path.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    QFile blocker(downloads);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep");
    blocker.close();
    EXPECT_EQ(Folders::downloads(), downloads);
    EXPECT_TRUE(QFileInfo(downloads).isFile());
}

TEST(Folders, ResourcesLieInTheBundleBesideTheExecutable)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // With no override, the resources folder is the cleaned path ../Resources from the
    // executable's folder. For example, /opt/x/bin gives /opt/x/Resources.
    EXPECT_EQ(Folders::resources(), QDir::cleanPath(exeDir + QStringLiteral("/../Resources")));
    // The trailing slash checks that an override is cleaned too before it is returned.
    Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR "/"));
    EXPECT_EQ(Folders::resources(), QDir::cleanPath(QStringLiteral(TQ_RESOURCES_DIR)));
    // An empty value drops the override, and the default comes back.
    Folders::setResources({});
    EXPECT_EQ(Folders::resources(), QDir::cleanPath(exeDir + QStringLiteral("/../Resources")));
}

TEST(Folders, PrivateTempIsOwnerOnlyAndStable)
{
    const QString temp = Folders::privateTemp();
    ASSERT_FALSE(temp.isEmpty());
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(temp).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may read, write or enter it. The second call must return the same path rather
    // than make a new folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(Folders::privateTemp(), temp);
}

TEST(Folders, TrashTakesFilesAway)
{
    const QString path = Folders::documents() + QStringLiteral("/old.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(Folders::moveToTrash(path));
    EXPECT_FALSE(QFile::exists(path));
    // The second move fails because nothing is left at the path.
    EXPECT_FALSE(Folders::moveToTrash(path));
}

// A removal goes through links, never into them: what a link points to survives, at the top and inside.
TEST(Folders, RemovingATreeTakesLinksButNotWhatTheyPointTo)
{
    QTemporaryDir root;
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/inner")));
    QFile kept(elsewhere + QStringLiteral("/inner/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    const QString tree = root.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/sub/.hidden")));
    QFile file(tree + QStringLiteral("/sub/.hidden/f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A link inside the tree points at a folder outside it, whose contents must survive the
    // removal.
    ASSERT_TRUE(QFile::link(elsewhere, tree + QStringLiteral("/sub/toElsewhere")));
    // A link at the top level points at a folder; removing it takes only the link.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/inner"), root.filePath(QStringLiteral("link"))));

    EXPECT_TRUE(Folders::removeTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(Folders::removeTree(root.filePath(QStringLiteral("link"))));
    // The check uses isSymLink rather than exists, because exists follows the link and would look
    // at the target.
    EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/inner/kept.txt")));
    // A path that does not exist counts as removed.
    EXPECT_TRUE(Folders::removeTree(root.filePath(QStringLiteral("never there"))));

    // A folder that refuses the removal of its entries says so (root may remove anything).
    if (geteuid() != 0) {
        const QString locked = root.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inner")));
        // Without write permission on the locked folder, its inner entry cannot be removed, so
        // removeTree must fail and fill in the error.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QString error;
        EXPECT_FALSE(Folders::removeTree(locked, &error));
        EXPECT_FALSE(error.isEmpty());
        // Write permission is given back so the temporary folder can be removed at the end of the
        // case.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(AppVersion, ComesFromTheBuild)
{
    using platform::AppVersion;
    const QString longVersion = AppVersion::LongVersion();
    // For example, a long version 2.3.4 has three parts and starts with a short version of 2.3 and
    // a dot.
    EXPECT_EQ(longVersion.split(QLatin1Char('.')).size(), 3) << longVersion.toStdString();
    EXPECT_TRUE(longVersion.startsWith(AppVersion::ShortVersion() + QLatin1Char('.')));
    EXPECT_GE(AppVersion::NonReleaseVersion(), 0);
    EXPECT_GT(AppVersion::StageCode(), 0);
    EXPECT_EQ(AppVersion::ExecutableFile(), QCoreApplication::applicationFilePath());

    QDateTime built = AppVersion::BuildDate();
    ASSERT_TRUE(built.isValid());
    EXPECT_LE(built, QDateTime::currentDateTimeUtc());
    EXPECT_GT(built, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(built.time().msec(), 0);
    // Each call gives a date of its own.
    built = built.addDays(-400);
    // Changing the returned copy leaves the value of the next call untouched.
    EXPECT_NE(AppVersion::BuildDate(), built);
}
