#include "controller/BookmarkExport.h"
#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/FileCodes.h"
#include "platform/Folders.h"
#include "support/DataFiles.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// "Export Bookmarks...": a byte-for-byte copy with the bookmarks file's codes, or a word to the user.
namespace {

using BookmarkExport::Outcome;

const QString Setting = DataPaths::DefaultBookmarksFile;

QString documents(const QString &name)
{
    return platform::Folders::documents() + QLatin1Char('/') + name;
}

// Two bookmarks as another program may have left them: CRLF, no final line end, a byte order mark.
const QByteArray Bookmarks = "\xef\xbb\xbf"
                             "2\r\nWork\r\nftp.example.org\r\nann\r\npass word\r\n21\r\nSFTP\r\n/pub\r\n"
                             "Home\r\n192.0.2.7\r\n\r\n\r\n2121\r\nFTP\r\n";

TEST(BookmarkExport, TheCopyIsByteForByteWithTheCodesAndPrivate)
{
    writeFile(defaultBookmarksPath(), Bookmarks);
    const QString target = documents(QStringLiteral("Tarvel Quenby Bookmarks.kvb"));
    ScriptedDialogs dialogs;
    dialogs.answerSaveFile(target);
    EXPECT_EQ(BookmarkExport::run(Setting), Outcome::Exported);

    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    const platform::FileRequest &request = dialogs.fileRequests.first();
    EXPECT_EQ(request.title, QStringLiteral("Export Bookmarks"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("Tarvel Quenby Bookmarks"));
    EXPECT_EQ(request.folder, platform::Folders::documents());
    EXPECT_EQ(request.filters, QStringList { "Tarvel Quenby Bookmarks File (*.kvb)" });

    EXPECT_EQ(readFile(target), Bookmarks);
    EXPECT_TRUE(platform::FileCodes::matches(target, QStringLiteral("KvBm"), QStringLiteral("kVr0")));
    const QFileDevice::Permissions mode = QFileInfo(target).permissions();
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(mode
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOwner))
        << "0600: it holds passwords";
    EXPECT_EQ(readFile(defaultBookmarksPath()), Bookmarks) << "the source is only read";
    // Nothing of the write is left beside the copy.
    EXPECT_EQ(
        QDir(platform::Folders::documents()).entryList(QDir::Files), QStringList { QFileInfo(target).fileName() });

    // Over an existing, longer file: replaced whole.
    const QString older = documents(QStringLiteral("Older.kvb"));
    writeFile(older, QByteArray(5000, 'x'));
    dialogs.answerSaveFile(older);
    EXPECT_EQ(BookmarkExport::run(Setting), Outcome::Exported);
    EXPECT_EQ(readFile(older), Bookmarks);

    // A full path of the setting is used as it stands.
    const QString elsewhere = QDir::homePath() + QStringLiteral("/elsewhere/B");
    writeFile(elsewhere, "0\n");
    dialogs.answerSaveFile(documents(QStringLiteral("Zero.kvb")));
    EXPECT_EQ(BookmarkExport::run(elsewhere), Outcome::Exported);
    EXPECT_EQ(readFile(documents(QStringLiteral("Zero.kvb"))), "0\n");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(BookmarkExport, TheCopyAlwaysEndsInTheBookmarksExtension)
{
    // The dialog hands back the name as typed; a file manager knows the copy only by its extension.
    writeFile(defaultBookmarksPath(), Bookmarks);
    const struct
    {
        QString chosen;
        QString written;
    } cases[] = {
        { "Tarvel Quenby Bookmarks", "Tarvel Quenby Bookmarks.kvb" },
        { "backup.2024", "backup.2024.kvb" },
        { "Mine.KVB", "Mine.KVB" },
    };
    for (const auto &c : cases) {
        ScriptedDialogs dialogs;
        dialogs.answerSaveFile(documents(c.chosen));
        EXPECT_EQ(BookmarkExport::run(Setting), Outcome::Exported) << c.chosen.toStdString();
        EXPECT_EQ(readFile(documents(c.written)), Bookmarks) << c.chosen.toStdString();
        EXPECT_FALSE(c.chosen != c.written && QFileInfo::exists(documents(c.chosen))) << c.chosen.toStdString();
    }
}

TEST(BookmarkExport, CancelWritesNothing)
{
    writeFile(defaultBookmarksPath(), Bookmarks);
    ScriptedDialogs dialogs;
    dialogs.answerSaveFile(QString());
    EXPECT_EQ(BookmarkExport::run(Setting), Outcome::Cancelled);
    EXPECT_TRUE(QDir(platform::Folders::documents()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(BookmarkExport, NoBookmarksFileIsToldAndNoPlaceIsAskedFor)
{
    const struct
    {
        const char *what;
        QString setting;
        std::function<void()> prepare;
    } cases[] = {
        { "no file at the path", Setting, [] { QFile::remove(defaultBookmarksPath()); } },
        { "a folder at the path", Setting,
            [] {
                QFile::remove(defaultBookmarksPath());
                QDir().mkpath(defaultBookmarksPath());
            } },
        { "a Mac full path that names nothing here", QStringLiteral("Macintosh HD:Users:B"), [] {} },
        { "no setting", QString(), [] {} },
    };
    for (const auto &c : cases) {
        c.prepare();
        ScriptedDialogs dialogs;
        dialogs.answerMessage(platform::MessageButton::Action);
        EXPECT_EQ(BookmarkExport::run(c.setting), Outcome::NoBookmarksFile) << c.what;
        EXPECT_TRUE(dialogs.fileRequests.isEmpty()) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1) << c.what;
        EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The bookmarks could not be exported.")) << c.what;
        EXPECT_TRUE(dialogs.messages.first().cancelButton.isEmpty()) << c.what;
        EXPECT_TRUE(QDir(platform::Folders::documents()).entryList(QDir::Files).isEmpty()) << c.what;
    }
}

TEST(BookmarkExport, AFileGoneWhileTheDialogWasUpOrAPlaceThatCannotBeWrittenIsTold)
{
    writeFile(defaultBookmarksPath(), Bookmarks);
    ScriptedDialogs dialogs;
    const QString target = documents(QStringLiteral("Gone.kvb"));
    dialogs.answerSaveFile(target, [] { QFile::remove(defaultBookmarksPath()); });
    dialogs.answerMessage(platform::MessageButton::Action);
    EXPECT_EQ(BookmarkExport::run(Setting), Outcome::NoBookmarksFile);
    EXPECT_FALSE(QFileInfo::exists(target)) << "no empty file that looks like an export";

    writeFile(defaultBookmarksPath(), Bookmarks);
    const QString nowhere = QDir::homePath() + QStringLiteral("/no such folder/B.kvb");
    dialogs.answerSaveFile(nowhere);
    dialogs.answerMessage(platform::MessageButton::Action);
    EXPECT_EQ(BookmarkExport::run(Setting), Outcome::NotWritten);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages.last().explanation.contains(nowhere));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

} // namespace
