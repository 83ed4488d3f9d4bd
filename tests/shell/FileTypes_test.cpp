/*
 * Checks the two document types that FileTypes declares. Each accessor hands back the same object
 * for the whole run, with the expected name, codes and dialog filter. isTypeOf judges a file only
 * by its type and creator codes, never by its name. Each sample is an empty file in a per-test
 * temporary directory, stamped with codes only when a type is given, so empty-code rows stand for
 * files whose codes were lost.
 */
#include "platform/FileCodes.h"
#include "shell/FileTypes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileTypesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FileTypes::Initialize(); }

    QTemporaryDir dir;

    // An empty type leaves the new file without codes; creator is then not used.
    QString fileWithCodes(const QString &name, const QString &type, const QString &creator)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (!type.isEmpty()) {
            EXPECT_TRUE(platform::FileCodes::setCodes(path, type, creator)) << name.toStdString();
        }
        return path;
    }
};

TEST_F(FileTypesTest, TheProgramsOwnTypesAreHeldForTheRun)
{
    const FileType &bookmarks = FileTypes::TarvelQuenbyBookmarksFile();
    const FileType &link = FileTypes::TarvelQuenbyDesktopLink();
    // Comparing addresses rather than values shows each accessor returns one object held for the
    // run, not a fresh copy per call.
    EXPECT_EQ(&FileTypes::TarvelQuenbyBookmarksFile(), &bookmarks);
    EXPECT_EQ(&FileTypes::TarvelQuenbyDesktopLink(), &link);

    EXPECT_EQ(bookmarks.name, QStringLiteral("Tarvel Quenby Bookmarks File"));
    EXPECT_EQ(bookmarks.macType, QStringLiteral("KvBm"));
    EXPECT_EQ(bookmarks.macCreator, QStringLiteral("kVr0"));
    // The filter is the type's name followed by its extension pattern in parentheses.
    EXPECT_EQ(bookmarks.dialogFilter(), QStringLiteral("Tarvel Quenby Bookmarks File (*.kvb)"));
    EXPECT_EQ(link.name, QStringLiteral("Tarvel Quenby Desktop Link"));
    EXPECT_EQ(link.macType, QStringLiteral("L!nK"));
    EXPECT_EQ(link.macCreator, QStringLiteral("kVr0"));
    EXPECT_EQ(link.dialogFilter(), QStringLiteral("Tarvel Quenby Desktop Link (*.lnkx)"));

    // Declaring again (a second start-up step) replaces nothing the program holds.
    FileTypes::Initialize();
    EXPECT_EQ(&FileTypes::TarvelQuenbyBookmarksFile(), &bookmarks);
}

TEST_F(FileTypesTest, DocumentsAreKnownByTheirCodesNotTheirNames)
{
    // The name is ignored: a .lnkx file with bookmark codes is a bookmarks file. Letter case in
    // the codes is ignored too, while a wrong creator, a wrong type or missing codes match neither
    // type.
    const struct
    {
        const char *name;
        const char *type;
        const char *creator;
        bool bookmarks;
        bool link;
    } cases[] = {
        { "Saved.kvb", "KvBm", "kVr0", true, false },
        { "no extension", "KvBm", "kVr0", true, false },
        { "case.lnkx", "kvbm", "KVR0", true, false },
        { "host.lnkx", "L!nK", "kVr0", false, true },
        { "host.kvb", "l!nk", "kvr0", false, true },
        { "lost codes.kvb", "", "", false, false },
        { "lost codes.lnkx", "", "", false, false },
        { "other creator.kvb", "KvBm", "ttxt", false, false },
        { "text.lnkx", "TEXT", "kVr0", false, false },
    };
    for (const auto &c : cases) {
        const QString path
            = fileWithCodes(QString::fromUtf8(c.name), QString::fromLatin1(c.type), QString::fromLatin1(c.creator));
        EXPECT_EQ(FileTypes::TarvelQuenbyBookmarksFile().isTypeOf(path), c.bookmarks) << c.name;
        EXPECT_EQ(FileTypes::TarvelQuenbyDesktopLink().isTypeOf(path), c.link) << c.name;
    }
    // A path that does not exist has no codes, so it matches no type.
    EXPECT_FALSE(FileTypes::TarvelQuenbyBookmarksFile().isTypeOf(dir.filePath(QStringLiteral("missing.kvb"))));
}

} // namespace
