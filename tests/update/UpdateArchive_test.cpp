#include "ZipWriter.h"
#include "update/UpdateArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Name = UpdateArchive::EntryName;

TEST(UpdateArchive, EntryNamesAreJudgedBeforeAnythingIsWritten)
{
    const struct
    {
        const char *path;
        Name verdict;
    } cases[] = {
        { "TarvelQuenby.app/", Name::Unpack },
        { "TarvelQuenby.app", Name::Unpack },
        { "TarvelQuenby.app/Contents/MacOS/TarvelQuenby", Name::Unpack },
        { "TarvelQuenby.app/Contents/Resources/", Name::Unpack },
        { "TarvelQuenby.app/Contents/..data", Name::Unpack },
        { "__MACOSX/TarvelQuenby.app/._x", Name::Skip },
        { "__MACOSX/", Name::Skip },
        { "", Name::Refuse },
        { "/TarvelQuenby.app/Contents", Name::Refuse },
        { "/etc/passwd", Name::Refuse },
        { "../TarvelQuenby.app/x", Name::Refuse },
        { "TarvelQuenby.app/../../x", Name::Refuse },
        { "TarvelQuenby.app/Contents/..", Name::Refuse },
        { "TarvelQuenby.app/./x", Name::Refuse },
        { "./TarvelQuenby.app/x", Name::Refuse },
        { "TarvelQuenby.app//x", Name::Refuse },
        { "TarvelQuenby.app\\..\\x", Name::Refuse },
        { "__MACOSX/../x", Name::Refuse },
        { "Other.app/Contents/MacOS/Other", Name::Refuse },
        { "tarvelquenby.app/x", Name::Refuse },
        { "README.txt", Name::Refuse },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateArchive::judgeName(c.path, "TarvelQuenby.app"), c.verdict) << '"' << c.path << '"';
}

// Every file and folder below a folder, as paths relative to it.
QStringList treeOf(const QString &folder)
{
    QStringList paths;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

class Unpacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.isValid());
        ASSERT_TRUE(QDir().mkdir(staging()));
    }

    QString staging() const { return parent.filePath(QStringLiteral("staging")); }
    QString archive() const { return parent.filePath(QStringLiteral("upgrade.zip")); }

    QString unpack(const std::vector<ZipEntry> &entries, const UpdateArchive::Limits &limits = {})
    {
        EXPECT_TRUE(writeZip(archive(), entries));
        return UpdateArchive::unpack(archive(), staging(), QStringLiteral("TarvelQuenby"), limits);
    }

    QTemporaryDir parent;
};

TEST_F(Unpacking, AGoodArchiveStagesTheBundleWithItsRunBitAndWithoutMacMetadata)
{
    std::vector<ZipEntry> entries = bundleEntries("TarvelQuenby", "#!/bin/true\n");
    entries.push_back(zipFolder("__MACOSX/"));
    entries.push_back(zipFile("__MACOSX/TarvelQuenby.app/._TarvelQuenby", "resource fork"));
    // A file whose folders have no entries of their own, and a setuid bit that must not survive.
    entries.push_back(zipFile("TarvelQuenby.app/Contents/Frameworks/lib/libx.so", "lib", 04775));
    EXPECT_EQ(unpack(entries), QString());

    EXPECT_EQ(treeOf(parent.path()),
        QStringList({ "staging", "staging/TarvelQuenby.app", "staging/TarvelQuenby.app/Contents",
            "staging/TarvelQuenby.app/Contents/Frameworks", "staging/TarvelQuenby.app/Contents/Frameworks/lib",
            "staging/TarvelQuenby.app/Contents/Frameworks/lib/libx.so", "staging/TarvelQuenby.app/Contents/MacOS",
            "staging/TarvelQuenby.app/Contents/MacOS/TarvelQuenby", "staging/TarvelQuenby.app/Contents/Resources",
            "staging/TarvelQuenby.app/Contents/Resources/connectionbg.png", "upgrade.zip" }));
    const QString bundle = staging() + QStringLiteral("/TarvelQuenby.app/Contents/");
    QFile program(bundle + QStringLiteral("MacOS/TarvelQuenby"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), QByteArray("#!/bin/true\n"));
    EXPECT_TRUE(program.permissions().testFlag(QFileDevice::ExeOwner));
    const QFileInfo library(bundle + QStringLiteral("Frameworks/lib/libx.so"));
    EXPECT_TRUE(library.permissions().testFlag(QFileDevice::ExeOwner));
    EXPECT_FALSE(library.permissions().testFlag(QFileDevice::WriteOther));
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(library.filePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07000, 0u);
}

TEST_F(Unpacking, HostileOrBrokenArchivesAreRefusedAndNothingLandsOutsideTheStagingFolder)
{
    const std::string app = "TarvelQuenby.app/";
    const auto good = [] { return bundleEntries("TarvelQuenby", "#!/bin/true\n"); };
    const auto with = [&](ZipEntry extra) { return withEntry(good(), std::move(extra), EntryPlace::Last); };
    const auto withFirst = [&](ZipEntry extra) { return withEntry(good(), std::move(extra), EntryPlace::First); };
    std::vector<ZipEntry> notRunnable = good();
    notRunnable[3].mode = 0644;
    std::vector<ZipEntry> twice = good();
    twice.push_back(zipFile(app + "Contents/MacOS/TarvelQuenby", "#!/bin/false\n", 0755));

    const struct
    {
        const char *what;
        std::vector<ZipEntry> entries;
        UpdateArchive::Limits limits;
    } cases[] = {
        { "a ../ entry", withFirst(zipFile("../evil", "x")), {} },
        { "a ../ entry inside the bundle", with(zipFile(app + "../../evil", "x")), {} },
        { "an absolute entry", withFirst(zipFile(parent.filePath("evil").toStdString(), "x")), {} },
        { "a link entry",
            with({ app + "Contents/link", {}, 0777, ZipEntry::Kind::Symlink, parent.path().toStdString() }), {} },
        { "a link as the program",
            withFirst({ app + "Contents/MacOS/TarvelQuenby", {}, 0777, ZipEntry::Kind::Symlink, "/bin/sh" }), {} },
        { "a device", with({ app + "Contents/tty", "x", 0644, ZipEntry::Kind::Device, {} }), {} },
        { "another top-level item", with(zipFile("README.txt", "x")), {} },
        { "no bundle", { zipFolder("__MACOSX/"), zipFile("__MACOSX/._x", "x") }, {} },
        { "another bundle", bundleEntries("Other", "#!/bin/true\n"), {} },
        { "a file in place of the bundle", { zipFile("TarvelQuenby.app", "x", 0755) }, {} },
        { "no run bit", notRunnable, {} },
        { "an entry twice", twice, {} },
        { "too many entries", good(), { qint64(1) << 30, 3 } },
        { "too many bytes", with(zipFile(app + "big", QByteArray(4096, 'x'))), { 1000, 20000 } },
        { "an empty archive", {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(staging()).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(staging()));
        const QString refused = unpack(c.entries, c.limits);
        EXPECT_FALSE(refused.isEmpty());
        for (const QString &path : treeOf(parent.path())) {
            EXPECT_TRUE(path == QStringLiteral("upgrade.zip") || path.startsWith(QStringLiteral("staging")))
                << path.toStdString();
            EXPECT_FALSE(QFileInfo(parent.filePath(path)).isSymLink()) << path.toStdString();
        }
    }
}

TEST_F(Unpacking, WhatIsNoZipOrIsCutShortIsRefused)
{
    ASSERT_TRUE(writeZip(archive(), bundleEntries("TarvelQuenby", QByteArray(100000, '#'))));
    QFile zip(archive());
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    const QByteArray whole = zip.readAll();
    zip.close();
    for (const QByteArray &content : { QByteArray("<html><body>404 Not Found</body></html>"),
             whole.left(whole.size() / 2), whole.left(whole.size() - 10), QByteArray() }) {
        QDir(staging()).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(staging()));
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write(content);
        zip.close();
        EXPECT_FALSE(UpdateArchive::unpack(archive(), staging(), QStringLiteral("TarvelQuenby"), {}).isEmpty());
    }
    EXPECT_FALSE(
        UpdateArchive::unpack(parent.filePath("missing.zip"), staging(), QStringLiteral("TarvelQuenby"), {}).isEmpty());
}

} // namespace
