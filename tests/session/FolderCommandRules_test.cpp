#include "session/FolderCommandRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace FolderCommandRules;

// A typed name is one name in the folder shown, and one line of a command.
TEST(FolderCommandRules, NamesThatReachAnotherFolderOrBreakTheCommandAreRefused)
{
    const struct
    {
        QString name;
        bool refused;
    } cases[] = {
        { "new folder", false },
        { "  blanks around  ", false },
        { ".hidden", false },
        { "...", false },
        { "a\\b:c", false },
        { "a/b", true },
        { "/abs", true },
        { "../good.bin", true },
        { "trailing/", true },
        { ".", true },
        { "..", true },
        { "", true },
        { "two\nlines", true },
        { "line\r", true },
        { "x\r\nDELE y", true },
        { QStringLiteral("nul") + QChar(0), true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(!nameProblem(c.name).isEmpty(), c.refused) << c.name.toStdString();
    EXPECT_EQ(
        nameProblem(QStringLiteral("a\nb")), QStringLiteral("A name cannot hold a line break or a NUL character."));
    EXPECT_EQ(nameProblem(QStringLiteral("../good.bin")),
        QStringLiteral("A name cannot hold \"/\": it names an item in this folder."));
    EXPECT_EQ(nameProblem(QStringLiteral("..")), QStringLiteral("\"..\" is not the name of an item in this folder."));
}

TEST(FolderCommandRules, ARequestActsOnTheFolderShown)
{
    const struct
    {
        const char *name;
        const char *shown;
        const char *socketFolder;
        const char *sent;
    } cases[] = {
        // The socket's folder is the one shown: the name goes bare.
        { "new", "/pub", "/pub", "new" },
        { "a/b", "/pub", "/pub", "a/b" },
        // A listing failed since: the name is tied to the folder shown.
        { "new", "/pub", "/", "/pub/new" },
        { "new", "/", "/pub", "/new" },
        { "new", "/pub", "", "/pub/new" },
        // Absolute names, and a window that shows nothing yet, go as typed.
        { "/elsewhere", "/pub", "/", "/elsewhere" },
        { "new", "", "/home", "new" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            nameInFolderShown(QString::fromUtf8(c.name), QString::fromUtf8(c.shown), QString::fromUtf8(c.socketFolder)),
            QString::fromUtf8(c.sent))
            << c.name << " in " << c.shown;
}

TEST(FolderCommandRules, TheKindDirectoryInAnyCaseIsAFolder)
{
    EXPECT_TRUE(isDirectoryKind(QStringLiteral("Directory")));
    EXPECT_TRUE(isDirectoryKind(QStringLiteral("DIRECTORY")));
    EXPECT_FALSE(isDirectoryKind(QStringLiteral("File")));
    EXPECT_FALSE(isDirectoryKind(QStringLiteral("Link")));
    EXPECT_FALSE(isDirectoryKind(QString()));
}

// A rename onto a listed item would replace it on many servers: the listed name it would replace, if any.
TEST(FolderCommandRules, ARenameOntoAnotherListedItemIsCaught)
{
    const QStringList listed { "a.txt", "b.txt", "Docs", "x", "X" };
    const struct
    {
        const char *folder;
        const char *from;
        const char *to;
        const char *clash;
    } cases[] = {
        { "/pub", "a.txt", "b.txt", "b.txt" },
        { "/pub", "a.txt", "docs", "Docs" }, // letter case aside, as names compare everywhere
        { "/pub", "a.txt", "./b.txt", "b.txt" }, // as the server reads it
        { "/pub", "a.txt", "sub/../b.txt", "b.txt" }, { "/pub", "a.txt", "/pub/b.txt", "b.txt" },
        { "/pub/", "a.txt", "b.txt", "b.txt" }, { "/pub", "x", "X", "X" }, // both are listed: "X" is another item
        { "/pub", "a.txt", "c.txt", "" },
        { "/pub", "a.txt", "A.TXT", "" }, // only the item itself has that name: a change of case
        { "/pub", "a.txt", "a.txt", "" }, { "/pub", "a.txt", "sub/b.txt", "" }, // another folder, not in the listing
        { "/pub", "a.txt", "/b.txt", "" }, { "/pub", "a.txt", "..", "" }, { "/", "a.txt", "b.txt", "b.txt" },
        { "/", "a.txt", "/", "" }, { "", "a.txt", "b.txt", "" }, // nothing listed yet
    };
    for (const auto &c : cases) {
        EXPECT_EQ(renameClash(listed, QString::fromUtf8(c.folder), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
            QString::fromUtf8(c.clash))
            << c.from << " -> " << c.to << " in " << c.folder;
    }
}
