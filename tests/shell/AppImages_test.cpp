#include "platform/Folders.h"
#include "shell/AppImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The caches live for the whole process: the cases that need a picture unloaded come first.
TEST(AppImages, AMissingPictureIsTriedAgainAndAPictureOnceLoadedStays)
{
    QTemporaryDir resources;
    platform::Folders::setResources(resources.path());
    const QString file = resources.filePath(QStringLiteral("tinydoc.png"));

    EXPECT_TRUE(AppImages::tinydoc().isNull());
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    EXPECT_TRUE(AppImages::tinydoc().isNull());

    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TQ_RESOURCES_DIR "/tinydoc.png"), file));
    const QPixmap loaded = AppImages::tinydoc();
    ASSERT_FALSE(loaded.isNull());

    QFile::remove(file);
    EXPECT_EQ(AppImages::tinydoc().cacheKey(), loaded.cacheKey());
    platform::Folders::setResources(QString());
}

TEST(AppImages, NoResourcesFolderGivesNoPicture)
{
    QTemporaryDir gone;
    platform::Folders::setResources(gone.filePath(QStringLiteral("Resources")));
    EXPECT_TRUE(AppImages::connectionbg().isNull());
    platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
    EXPECT_FALSE(AppImages::connectionbg().isNull());
}

TEST(AppImages, EveryPictureComesFromTheBundleOnceAndIsShared)
{
    platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
    const struct
    {
        const char *name;
        QPixmap (*load)();
    } loaders[] = {
        { "icon_goback", AppImages::icon_goback },
        { "icon_gotoroot", AppImages::icon_gotoroot },
        { "icon_newfolder", AppImages::icon_newfolder },
        { "icon_refresh", AppImages::icon_refresh },
        { "icon_uploadfile", AppImages::icon_uploadfile },
        { "install", AppImages::install },
        { "remove", AppImages::remove },
        { "icon_restorefile", AppImages::icon_restorefile },
        { "GeneralPreferences", AppImages::GeneralPreferences },
        { "GeneralBackupTools", AppImages::GeneralBackupTools },
        { "Globe", AppImages::Globe },
        { "advanced", AppImages::advanced },
        { "tinyfolder", AppImages::tinyfolder },
        { "tinydoc", AppImages::tinydoc },
        { "BookmarkIconTiny", AppImages::BookmarkIconTiny },
        { "progressicon", AppImages::progressicon },
        { "progressicongray", AppImages::progressicongray },
        { "notificationbg", AppImages::notificationbg },
        { "icon100x100", AppImages::icon100x100 },
        { "connectionbg", AppImages::connectionbg },
    };
    QList<qint64> keys;
    for (const auto &l : loaders) {
        const QPixmap first = l.load();
        ASSERT_FALSE(first.isNull()) << l.name;
        EXPECT_EQ(l.load().cacheKey(), first.cacheKey()) << l.name;
        EXPECT_FALSE(keys.contains(first.cacheKey())) << l.name << " shares another loader's picture";
        keys.append(first.cacheKey());
    }
    EXPECT_EQ(AppImages::icon100x100().size(), QSize(100, 100));
}

} // namespace
