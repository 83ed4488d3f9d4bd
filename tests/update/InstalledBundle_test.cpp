#include "update/InstalledBundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InstalledBundle, OnlyAnExecutableInsideItsOwnBundleCounts)
{
    const struct
    {
        const char *executable;
        const char *folder;
        const char *name;
    } cases[] = {
        { "/opt/apps/TarvelQuenby.app/Contents/MacOS/TarvelQuenby", "/opt/apps", "TarvelQuenby" },
        { "/home/u/My Apps/Tarvel Quenby.app/Contents/MacOS/Tarvel Quenby", "/home/u/My Apps", "Tarvel Quenby" },
        { "/opt/apps//TarvelQuenby.app/Contents/MacOS/./TarvelQuenby", "/opt/apps", "TarvelQuenby" },
        { "/opt/apps/TarvelQuenby.app/Contents/MacOS/../MacOS/TarvelQuenby", "/opt/apps", "TarvelQuenby" },
        { "/work/build/tests/tq_update_AUC_peer_test", nullptr, nullptr },
        { "/usr/bin/TarvelQuenby", nullptr, nullptr },
        { "/opt/apps/Other.app/Contents/MacOS/TarvelQuenby", nullptr, nullptr },
        { "/opt/apps/TarvelQuenby.app/Contents/TarvelQuenby", nullptr, nullptr },
        { "/opt/apps/TarvelQuenby.app/MacOS/TarvelQuenby", nullptr, nullptr },
        { "apps/TarvelQuenby.app/Contents/MacOS/TarvelQuenby", nullptr, nullptr },
        { "", nullptr, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.executable);
        QString whyNot;
        const auto bundle = InstalledBundle::of(QString::fromUtf8(c.executable), &whyNot);
        if (!c.folder) {
            EXPECT_FALSE(bundle.has_value());
            EXPECT_FALSE(whyNot.isEmpty());
            continue;
        }
        ASSERT_TRUE(bundle.has_value()) << whyNot.toStdString();
        EXPECT_EQ(bundle->folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(bundle->name, QString::fromUtf8(c.name));
        EXPECT_EQ(bundle->executable(), QDir::cleanPath(QString::fromUtf8(c.executable)));
    }
}

TEST(InstalledBundle, TheBuildTreesBundleIsNotReplaced)
{
    QTemporaryDir build;
    const QString executable = build.filePath(QStringLiteral("TarvelQuenby.app/Contents/MacOS/TarvelQuenby"));
    EXPECT_TRUE(InstalledBundle::of(executable).has_value());
    QFile cache(build.filePath(QStringLiteral("CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    QString whyNot;
    EXPECT_FALSE(InstalledBundle::of(executable, &whyNot).has_value());
    EXPECT_TRUE(whyNot.contains(build.path()));
    EXPECT_FALSE(InstalledBundle::of(QStringLiteral(TQ_BUNDLE_DIR "/Contents/MacOS/TarvelQuenby")).has_value());
}

} // namespace
