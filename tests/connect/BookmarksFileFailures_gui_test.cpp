#include "PairFixture.h"
#include "connect/BookmarksTableModel.h"
#include "connect/editbookmarks.h"
#include "controller/ConnectionPairs.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedDialogs.h"

#include <sys/stat.h>

// The windows that write the bookmarks file tell the user when they could not: the bookmark editor and the
// connect window's "Add to Bookmarks". A file that is not a regular file is never waited on nor replaced, and
// a full disk leaves the file as it was.
namespace {

using platform::MessageButton;

const QByteArray Kept = "1\nKept\nk.example\nkim\nsecret\n21\nFTP\n/\n";

class BookmarksFileFailures : public PairFixture
{
protected:
    static void makePipe(const QString &path)
    {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    ConnectWin *typed()
    {
        ConnectWin *w = makePair();
        w->ServerField->setText(QStringLiteral("127.0.0.1"));
        w->PortField->setText(silentPort());
        w->bookmarkit->setChecked(true);
        return w;
    }
};

TEST_F(BookmarksFileFailures, TheEditorSaysWhenItCannotReadOrSave)
{
    const QString path = defaultBookmarksPath();
    const QString refused = QStringLiteral("The file \u201c%1\u201d was not read: it is not a regular file.").arg(path);
    makePipe(path);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    dialogs.answerMessage(MessageButton::Action);
    editbookmarks *editor = editbookmarks::instance();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("The bookmarks could not be read."));
    EXPECT_EQ(dialogs.messages[0].explanation, refused);
    editor->SaveBookmarks();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].message, QStringLiteral("The bookmarks could not be saved."));
    EXPECT_EQ(dialogs.messages[1].explanation, refused);
    EXPECT_FALSE(QFileInfo(path).isFile());
    editor->close();

    // A full disk: the old file stays whole and the user hears why; the edit stays pending, and the next save
    // that can write keeps it.
    QFile::remove(path);
    writeFile(path, Kept);
    dialogs.answerMessage(MessageButton::Action);
    editor = editbookmarks::instance();
    ASSERT_EQ(editor->model()->rowCount(), 1);
    editor->model()->setData(editor->model()->index(0, BookmarksTableModel::Name), QStringLiteral("Changed"));
    {
        const FileSizeLimit limit(Kept.size());
        editor->SaveBookmarks();
    }
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages[2].message, QStringLiteral("The bookmarks could not be saved."));
    EXPECT_EQ(dialogs.messages[2].explanation,
        QStringLiteral("\u201c%1\u201d could not be written: File too large.").arg(path));
    EXPECT_EQ(readFile(path), Kept);
    editor->close();
    EXPECT_EQ(readFile(path), QByteArray(Kept).replace("Kept", "Changed"));
}

TEST_F(BookmarksFileFailures, AddToBookmarksSaysWhenTheBookmarkWasNotAddedAndConnectsAllTheSame)
{
    const QString path = defaultBookmarksPath();
    makePipe(path);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    ConnectWin *w = typed();
    QPointer<SessionWin> session = ConnectionPairs::session(w->MySessionWindowID);
    w->ConnectButton->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("The bookmark was not added."));
    EXPECT_EQ(dialogs.messages[0].explanation,
        QStringLiteral("The file \u201c%1\u201d was not read: it is not a regular file.").arg(path));
    EXPECT_FALSE(QFileInfo(path).isFile());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->session()->connection().hostname, QStringLiteral("127.0.0.1"));

    QFile::remove(path);
    writeFile(path, Kept);
    dialogs.answerMessage(MessageButton::Action);
    w = typed();
    {
        const FileSizeLimit limit(Kept.size());
        w->ConnectButton->click();
    }
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].explanation,
        QStringLiteral("\u201c%1\u201d could not be written: File too large.").arg(path));
    EXPECT_EQ(readFile(path), Kept);
}

} // namespace
