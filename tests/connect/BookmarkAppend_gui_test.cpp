#include "PairFixture.h"
#include "platform/FileCodes.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "support/FileBytes.h"
#include "support/ScriptedDialogs.h"

#include <QFileInfo>

namespace {

// The names the Bookmarks menu and the editor show: the count line, then exactly that many records
// of seven lines.
QStringList namesReadersSee(const QString &path)
{
    platform::LineReader reader = platform::LineReader::fromBytes(readFile(path));
    const int count = platform::leadingNumber(reader.readLine());
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(reader.readLine());
        for (int field = 1; field < 7; ++field)
            reader.readLine();
    }
    return names;
}

QByteArray record(const char *name)
{
    return QByteArray(name) + "\n" + name + "\nu\np\n21\nFTP\n/\n";
}

class BookmarkAppend : public PairFixture
{
protected:
    // A typed connection to the silent server with "Add to Bookmarks" ticked.
    ConnectWin *typed(const QString &host = QStringLiteral("127.0.0.1"))
    {
        ConnectWin *w = makePair();
        w->ServerField->setText(host);
        w->UserField->setText(QStringLiteral("ann"));
        w->PassField->setText(QStringLiteral("pass with spaces"));
        w->PortField->setText(silentPort());
        w->connectiontype->setCurrentText(QStringLiteral("SFTP"));
        w->PathField->setText(QStringLiteral("/in"));
        w->bookmarkit->setChecked(true);
        return w;
    }

    QByteArray newRecord() const
    {
        return "127.0.0.1\n127.0.0.1\nann\npass with spaces\n" + silentPort().toUtf8() + "\nSFTP\n/in\n";
    }
};

TEST_F(BookmarkAppend, NoFileMakesOneRecordPrivateWithItsCodes)
{
    QFile::remove(defaultBookmarksPath());
    ConnectWin *w = typed();
    SessionWin *session = controller->NewSession;
    w->ConnectButton->click();

    EXPECT_EQ(readFile(defaultBookmarksPath()), "1\n" + newRecord());
    const QFileDevice::Permissions groupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions mode = QFileInfo(defaultBookmarksPath()).permissions();
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(mode & (groupAndOthers | QFileDevice::ExeOwner)) << "0600: it holds passwords";
    EXPECT_TRUE(platform::FileCodes::matches(defaultBookmarksPath(), QStringLiteral("KvBm"), QStringLiteral("kVr0")));
    EXPECT_EQ(session->session()->connection().hostname, QStringLiteral("127.0.0.1")) << "the session starts after";
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(QFileInfo(defaultBookmarksPath()).path()).entryList(QDir::Files).size(), 2)
        << "settings and bookmarks";
}

TEST_F(BookmarkAppend, TheNewRecordIsOneTheReadersFindAndTheCountMatchesThem)
{
    const struct
    {
        const char *what;
        QByteArray before;
        QByteArray afterCount; // the file after the append, without its count line
        QStringList seen;
    } cases[] = {
        { "a count of 0", "0\n", newRecord(), { "127.0.0.1" } },
        { "three records", "3\n" + record("a") + record("b") + record("c"),
            record("a") + record("b") + record("c") + newRecord(), { "a", "b", "c", "127.0.0.1" } },
        { "no final line end", "1\n" + record("a").chopped(1), record("a") + newRecord(), { "a", "127.0.0.1" } },
        { "CRLF kept as it is", "1\r\n" + QByteArray("a\r\na\r\nu\r\np\r\n21\r\nFTP\r\n/\r\n"),
            "a\r\na\r\nu\r\np\r\n21\r\nFTP\r\n/\r\n" + newRecord(), { "a", "127.0.0.1" } },
        // Records past the count are never read: the new one goes where the readers look, they stay.
        { "a count below the records", "1\n" + record("a") + record("b"), record("a") + newRecord() + record("b"),
            { "a", "127.0.0.1" } },
        { "a count of letters", "many\n" + record("a"), newRecord() + record("a"), { "127.0.0.1" } },
        { "a negative count", "-4\n" + record("a"), newRecord() + record("a"), { "127.0.0.1" } },
        // A count beyond the records would make the readers show empty ones after the new record.
        { "a count above the records", "5\n" + record("a") + "b\nb\n", record("a") + newRecord() + "b\nb\n",
            { "a", "127.0.0.1" } },
        { "an empty file", "", newRecord(), { "127.0.0.1" } },
    };
    for (const auto &c : cases) {
        writeFile(defaultBookmarksPath(), c.before);
        typed()->ConnectButton->click();
        const QByteArray after = readFile(defaultBookmarksPath());
        EXPECT_EQ(after, QByteArray::number(c.seen.size()) + "\n" + c.afterCount) << c.what;
        EXPECT_EQ(namesReadersSee(defaultBookmarksPath()), c.seen) << c.what;
    }
}

// The window that comes back after a failed login must not add the same bookmark at every retry: the box is
// unticked once the bookmark is added, and a bookmark the file already holds, value for value, is never
// added again, whoever wrote it. One that differs in any value is another bookmark.
TEST_F(BookmarkAppend, ARetryAddsNoSecondIdenticalBookmark)
{
    QFile::remove(defaultBookmarksPath());
    ConnectWin *w = typed();
    w->ConnectButton->click();
    EXPECT_EQ(readFile(defaultBookmarksPath()), "1\n" + newRecord());
    EXPECT_FALSE(w->bookmarkit->isChecked());

    // The error sheet brings the window back; Connect again, unticked and then ticked again.
    w->show();
    w->ConnectButton->click();
    w->show();
    w->bookmarkit->setChecked(true);
    w->ConnectButton->click();
    EXPECT_EQ(readFile(defaultBookmarksPath()), "1\n" + newRecord());
    EXPECT_FALSE(w->bookmarkit->isChecked());

    // Another password makes another bookmark.
    w->show();
    w->PassField->setText(QStringLiteral("other"));
    w->bookmarkit->setChecked(true);
    w->ConnectButton->click();
    EXPECT_EQ(namesReadersSee(defaultBookmarksPath()), (QStringList { "127.0.0.1", "127.0.0.1" }));

    // The same bookmark among others, written by another hand (CRLF line ends): found, nothing added. Past
    // the count, where no reader looks, it is not a bookmark the file holds.
    const QByteArray crlf = QByteArray(newRecord()).replace("\n", "\r\n");
    for (const QByteArray &before : { "2\n" + record("a") + crlf, "1\n" + record("a") + newRecord() }) {
        writeFile(defaultBookmarksPath(), before);
        w = typed();
        w->ConnectButton->click();
        const bool held = before.startsWith("2");
        EXPECT_EQ(readFile(defaultBookmarksPath()) == before, held) << before.toStdString();
        EXPECT_EQ(namesReadersSee(defaultBookmarksPath()), (QStringList { "a", "127.0.0.1" })) << before.toStdString();
        EXPECT_FALSE(w->bookmarkit->isChecked());
    }
}

TEST_F(BookmarkAppend, ValuesStayOnTheirLines)
{
    QFile::remove(defaultBookmarksPath());
    ConnectWin *w = typed();
    w->UserField->setText(QStringLiteral("ann\nx"));
    w->ConnectButton->click();
    EXPECT_EQ(namesReadersSee(defaultBookmarksPath()), QStringList { QStringLiteral("127.0.0.1") });
    platform::LineReader reader = platform::LineReader::fromBytes(readFile(defaultBookmarksPath()));
    for (int i = 0; i < 3; ++i)
        reader.readLine();
    EXPECT_EQ(reader.readLine(), QStringLiteral("ann x"));
    EXPECT_EQ(reader.readLine(), QStringLiteral("pass with spaces"));
}

TEST_F(BookmarkAppend, TheSettingNamesTheFile)
{
    // A full path outside the Preferences folder is used as it is; the data folder is still made.
    const QString elsewhere = QDir::homePath() + QStringLiteral("/Documents/My Bookmarks.kvb");
    controller->prefs_BookmarksFile = elsewhere;
    QDir(platform::ColonPath::resolve(QStringLiteral("Tarvel Quenby Data"))).removeRecursively();
    typed()->ConnectButton->click();
    EXPECT_EQ(namesReadersSee(elsewhere), QStringList { QStringLiteral("127.0.0.1") });
    EXPECT_TRUE(QFileInfo(platform::ColonPath::resolve(QStringLiteral("Tarvel Quenby Data"))).isDir());

    // A folder that does not exist: nothing is written, the user is told, and the connection still starts.
    controller->prefs_BookmarksFile = QDir::homePath() + QStringLiteral("/nowhere/B");
    ConnectWin *w = typed();
    SessionWin *session = controller->NewSession;
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    w->ConnectButton->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The bookmark was not added."));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/nowhere")));
    EXPECT_EQ(session->session()->connection().hostname, QStringLiteral("127.0.0.1"));

    // No setting: no file is named.
    controller->prefs_BookmarksFile.clear();
    typed()->ConnectButton->click();
    EXPECT_FALSE(QFileInfo::exists(defaultBookmarksPath()));
}

TEST_F(BookmarkAppend, AFileThatCannotBeReadIsNotReplaced)
{
    writeFile(defaultBookmarksPath(), "2\n" + record("a") + record("b"));
    QFile::setPermissions(defaultBookmarksPath(), QFileDevice::WriteOwner);
    if (QFile(defaultBookmarksPath()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads every file";
    typed()->ConnectButton->click();
    QFile::setPermissions(defaultBookmarksPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(defaultBookmarksPath()), "2\n" + record("a") + record("b"));
}

} // namespace
