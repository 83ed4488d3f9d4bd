#include "session/DownloadRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace DownloadRules;

namespace {

const Places places { "/home/u/Downloads", "/home/u/Desktop", "/home/u/Documents" };

QString repeated(const char *piece, int times)
{
    return QString::fromUtf8(piece).repeated(times);
}

} // namespace

TEST(DownloadRules, TheSettingNamesTheFolder)
{
    const struct
    {
        const char *setting;
        QString folder;
    } cases[] = {
        { "", places.downloads },
        { "DownloadFolder:DownloadsFolder", places.downloads },
        { "downloadfolder:desktopfolder", places.desktop },
        { "DownloadFolder:DocumentsFolder", places.documents },
        { "DownloadFolder:Trash", QString() },
        { "Documents", QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(downloadFolder(QString::fromUtf8(c.setting), places), c.folder) << c.setting;
}

// Remote names are outside input: each becomes one name directly inside the folder, or nothing.
TEST(DownloadRules, ARemoteNameBecomesOneNameInsideTheFolderOrNothing)
{
    const QString folder = QStringLiteral("/home/u/Downloads");
    const struct
    {
        QString name;
        QString target;
    } cases[] = {
        { "report.txt", folder + "/report.txt" },
        // ":" is an ordinary character here, never a separator.
        { "a:b", folder + "/a:b" },
        { ":", folder + "/:" },
        // Blanks belong to the name, at either end.
        { "name  ", folder + "/name  " },
        { " lead", folder + "/ lead" },
        { "...", folder + "/..." },
        { ".hidden", folder + "/.hidden" },
        { repeated("x", 255), folder + "/" + repeated("x", 255) },
        // 85 three-byte letters: 255 bytes.
        { repeated("\u20ac", 85), folder + "/" + repeated("\u20ac", 85) },
        // Nothing that leaves the folder or cannot be one name.
        { "", QString() },
        { ".", QString() },
        { "..", QString() },
        { "a/b", QString() },
        { "/abs", QString() },
        { "../up", QString() },
        { "x/", QString() },
        { QStringLiteral("nul") + QChar(0) + "x", QString() },
        { repeated("x", 256), QString() },
        { repeated("\u20ac", 86), QString() },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(localTarget(folder, c.name), c.target) << c.name.toStdString();
        EXPECT_EQ(isLocalName(c.name), !c.target.isEmpty()) << c.name.toStdString();
    }
    // The folder is cleaned, and must be absolute.
    EXPECT_EQ(localTarget(QStringLiteral("/home/u/Downloads/"), QStringLiteral("f")), folder + "/f");
    EXPECT_EQ(localTarget(QStringLiteral("Downloads"), QStringLiteral("f")), QString());
    EXPECT_EQ(localTarget(QString(), QStringLiteral("f")), QString());
}

TEST(DownloadRules, SaveAsTakesThePathForOneRowAndItsFolderForSeveral)
{
    const QString chosen = QStringLiteral("/home/u/Documents/chosen name.bin");
    const struct
    {
        QString path;
        QString name;
        bool several;
        QString target;
    } cases[] = {
        // One row: the user chose the name.
        { chosen, "remote.bin", false, chosen },
        { chosen, "a/b", false, chosen },
        // Several: each under its own, checked name beside the chosen file.
        { chosen, "one.txt", true, "/home/u/Documents/one.txt" },
        { chosen, "a/b", true, QString() },
        { chosen, "..", true, QString() },
        { QStringLiteral("/home/u/x/../Documents/c.bin"), "two.txt", true, "/home/u/Documents/two.txt" },
        { QStringLiteral("relative.bin"), "one.txt", false, QString() },
        { QStringLiteral("/"), "one.txt", false, QString() },
        { QString(), "one.txt", true, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(saveAsTarget(c.path, c.name, c.several), c.target)
            << c.path.toStdString() << " " << c.name.toStdString();
}

TEST(DownloadRules, TheSuggestedNameIsOneLocalName)
{
    const struct
    {
        QString remote;
        QString suggested;
    } cases[] = {
        { "report.txt", "report.txt" },
        { "a/b", "a:b" },
        { "/abs", ":abs" },
        { "name  ", "name  " },
        { QStringLiteral("a") + QChar(0) + "b", "ab" },
        { ".", QString() },
        { "..", QString() },
        { "", QString() },
        { repeated("x", 300), repeated("x", 255) },
        // Cut at a character's end: 127 two-byte letters fill 254 bytes.
        { repeated("\u00e9", 200), repeated("\u00e9", 127) },
        // A letter outside the basic plane (4 bytes, a surrogate pair) goes whole or not at all.
        { repeated("\U0001F600", 70), repeated("\U0001F600", 63) },
    };
    for (const auto &c : cases) {
        const QString suggested = saveAsSuggestedName(c.remote);
        EXPECT_EQ(suggested, c.suggested) << c.remote.toStdString();
        EXPECT_TRUE(suggested.isEmpty() || isLocalName(suggested)) << c.remote.toStdString();
    }
}
