#include "platform/ColonPath.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

using platform::ColonPath;
using Kind = ColonPath::Kind;

namespace {

struct Case
{
    const char *colonPath;
    Kind kind;
    const char *path;
    bool isFolder;
};

const char *const Prefs = "/home/u/.config";

} // namespace

TEST(ColonPath, ResolvesInDocumentedOrder)
{
    const Case cases[] = {
        // POSIX paths are used as they are, colons and dots included.
        { "/tmp/x", Kind::Posix, "/tmp/x", false },
        { "/tmp/a:b", Kind::Posix, "/tmp/a:b", false },
        { "/Users/x/Library/", Kind::Posix, "/Users/x/Library/", true },
        // Partial paths below the Preferences folder.
        { ":Tarvel Quenby Data:Backups:", Kind::Partial, "/home/u/.config/Tarvel Quenby Data/Backups", true },
        { ":Tarvel Quenby Data:My Settings", Kind::Partial, "/home/u/.config/Tarvel Quenby Data/My Settings", false },
        { ":", Kind::Partial, "/home/u/.config", true },
        // A name in the Preferences folder.
        { "Tarvel Quenby Data", Kind::Name, "/home/u/.config/Tarvel Quenby Data", false },
        // A full Mac path (volume first) has no meaning here.
        { "Macintosh HD:Users:x", Kind::Unresolved, "", false },
        { "Data:", Kind::Unresolved, "", false },
        { "", Kind::Unresolved, "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colonPath);
        const ColonPath::Result result = ColonPath::resolve(c.colonPath, Prefs);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.isFolder, c.isFolder);
    }
}

TEST(ColonPath, ComponentsAreLiteralAndNeverLeaveTheirFolder)
{
    const Case cases[] = {
        // A "/" inside a component is part of the name, stored as ":" on disk.
        { ":Data:a/b", Kind::Partial, "/home/u/.config/Data/a:b", false },
        { "../../etc/passwd", Kind::Name, "/home/u/.config/..:..:etc:passwd", false },
        { ":Data:/", Kind::Partial, "/home/u/.config/Data/:", false },
        // The Mac step up and the POSIX dot names make the path unresolved.
        { "::Data", Kind::Unresolved, "", false },
        { ":Data::x", Kind::Unresolved, "", false },
        { ":Data::", Kind::Unresolved, "", false },
        { ":..:etc", Kind::Unresolved, "", false },
        { ":Data:.", Kind::Unresolved, "", false },
        { ".", Kind::Unresolved, "", false },
        { "..", Kind::Unresolved, "", false },
        { ":.:", Kind::Unresolved, "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colonPath);
        const ColonPath::Result result = ColonPath::resolve(c.colonPath, Prefs);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.isFolder, c.isFolder);
    }
}

TEST(ColonPath, RefusesNulAndMissingPreferences)
{
    EXPECT_EQ(ColonPath::resolve(std::string_view(":a\0b", 4), Prefs).kind, Kind::Unresolved);
    EXPECT_EQ(ColonPath::resolve(":Data", "").kind, Kind::Unresolved);
    // A Preferences folder at the root or with a trailing "/" gives no doubled separators.
    EXPECT_EQ(ColonPath::resolve(":Data", "/").path, "/Data");
    EXPECT_EQ(ColonPath::resolve(":", "/").path, "/");
    EXPECT_EQ(ColonPath::resolve(":Data", "/p//").path, "/p/Data");
}

TEST(ColonPath, QtFormUsesTheUsersPreferencesFolder)
{
    const QString prefs = platform::Folders::preferences();
    ASSERT_FALSE(prefs.isEmpty());
    EXPECT_EQ(prefs, qEnvironmentVariable("XDG_CONFIG_HOME"));
    EXPECT_EQ(ColonPath::resolve(QStringLiteral(":Tarvel Quenby Data:Backups:")),
        prefs + QStringLiteral("/Tarvel Quenby Data/Backups"));
    EXPECT_EQ(ColonPath::resolve(QStringLiteral("Données")), prefs + QStringLiteral("/Données"));
    EXPECT_TRUE(ColonPath::resolve(QStringLiteral("Disk:x")).isEmpty());
}
