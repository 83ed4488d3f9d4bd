#include "connect/PairFixture.h"
#include "platform/Folders.h"
#include "platform/MenuItem.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedDialogs.h"
#include "support/StderrCapture.h"

#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

// The controller's own files: the bookmarks file it reads for the menu every two seconds, and the settings it
// reads at start and writes at quit, where no window can say what went wrong.
namespace {

QByteArray rec(const QByteArray &name)
{
    return name + "\nhost\nuser\npass\n21\nFTP\n/\n";
}

// Sets a file's modification time `seconds` back from now, as an old file's.
void age(const QString &path, int seconds)
{
    const timespec when { std::time(nullptr) - seconds, 0 };
    const timespec times[2] = { when, when };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class ControllerFiles : public PairFixture
{
protected:
    void SetUp() override
    {
        PairFixture::SetUp();
        platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
    }

    void reload() { controller->Timer1->fire(); }
    int readings() const { return controller->bookmarksReadings(); }

    QStringList menuTexts() const
    {
        QStringList texts;
        for (int i = 0; i < App::BookmarksMenu()->Count(); ++i)
            texts.append(App::BookmarksMenu()->Item(i)->Text);
        return texts.mid(4);
    }
};

// Read every 2 seconds whether or not it changed, a large bookmarks file kept a core busy: it is read again only
// when it is another file, or its size or times changed.
TEST_F(ControllerFiles, TheBookmarksFileIsReadAgainOnlyWhenItChanged)
{
    const QString path = defaultBookmarksPath();
    writeFile(path, "1\n" + rec("Work"));
    age(path, 3600);
    reload();
    EXPECT_EQ(readings(), 1);
    EXPECT_EQ(menuTexts(), QStringList { "Work" });
    reload();
    reload();
    EXPECT_EQ(readings(), 1);

    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("bookmarks"));
    const struct
    {
        const char *change;
        std::function<void()> make;
        QStringList shown;
    } changes[] = {
        { "grown",
            [&] {
                writeFile(path, "2\n" + rec("Work") + rec("Home"));
                age(path, 3600);
            },
            { "Work", "Home" } },
        { "same size, another time",
            [&] {
                writeFile(path, "2\n" + rec("Work") + rec("Hume"));
                age(path, 1800);
            },
            { "Work", "Hume" } },
        { "replaced by a rename, same size and time",
            [&] {
                const QString next = path + QStringLiteral(".next");
                writeFile(next, "2\n" + rec("Work") + rec("Hxme"));
                age(next, 1800);
                ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
            },
            { "Work", "Hxme" } },
        { "the setting names another file",
            [&] {
                writeFile(other, "1\n" + rec("Other"));
                age(other, 3600);
                controller->prefs_BookmarksFile = other;
            },
            { "Other" } },
        { "removed", [&] { QFile::remove(other); }, {} },
    };
    int expected = 1;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        reload();
        EXPECT_EQ(readings(), ++expected);
        EXPECT_EQ(menuTexts(), c.shown);
        reload();
        EXPECT_EQ(readings(), expected);
    }

    // Changed just now, within a file system's clock tick: read again, as a write could hide in that tick.
    controller->prefs_BookmarksFile = path;
    reload();
    writeFile(path, "1\n" + rec("Now"));
    const int before = readings();
    reload();
    reload();
    EXPECT_EQ(readings(), before + 2);
    EXPECT_EQ(menuTexts(), QStringList { "Now" });
}

// A pipe where the bookmarks file should be blocked the program for good: it is refused, said once on stderr,
// and the menu keeps its commands.
TEST_F(ControllerFiles, ABookmarksFileThatIsAPipeIsRefusedAndSaidOnce)
{
    const QString path = defaultBookmarksPath();
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    age(path, 3600);
    StderrCapture stderrText;
    reload();
    reload();
    EXPECT_EQ(stderrText.text(),
        QStringLiteral("Tarvel Quenby: The file \u201c%1\u201d was not read: it is not a regular file.\n").arg(path));
    EXPECT_EQ(App::BookmarksMenu()->Item(0)->Text, QStringLiteral("Add Bookmark"));
    EXPECT_TRUE(menuTexts().isEmpty());
    EXPECT_FALSE(QFileInfo(path).isFile());
}

// The settings: one that cannot be saved at quit is said, the old file left as it was; one that is not a regular
// file is not waited on at start, is said, and is not written over afterwards.
TEST_F(ControllerFiles, SettingsThatCannotBeReadOrSavedAreSaidOnStderr)
{
    const QString path = settingsPath();
    QFile::remove(path);
    writeFile(path, "kept\n");
    {
        StderrCapture stderrText;
        {
            const FileSizeLimit limit(4);
            EXPECT_FALSE(controller->write_prefs());
        }
        EXPECT_EQ(stderrText.text(),
            QStringLiteral("Tarvel Quenby: The settings could not be saved to \u201c%1\u201d: File too large.\n")
                .arg(path));
        EXPECT_EQ(readFile(path), QByteArray("kept\n"));
    }

    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    StderrCapture stderrText;
    controller->read_prefs();
    EXPECT_TRUE(waitUntil([&] { return dialogs.messages.size() == 1; }, 5000));
    EXPECT_FALSE(controller->write_prefs());
    EXPECT_EQ(stderrText.text(),
        QStringLiteral("Tarvel Quenby: The file \u201c%1\u201d was not read: it is not a regular file. The settings "
                       "start from their defaults and are not saved.\n"
                       "Tarvel Quenby: The settings were not saved to \u201c%1\u201d: it was not read at start.\n")
            .arg(path));
    EXPECT_FALSE(QFileInfo(path).isFile());
}

} // namespace
