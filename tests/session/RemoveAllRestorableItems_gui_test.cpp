#include "CommandFixture.h"
#include "dialogs/RestoreItemWindow.h"
#include "support/ScriptedDialogs.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

// Remove All Restorable Items: the question, then the Backups folder deleted by the program itself and
// made again, and every open session's backups read anew. No server is needed.
namespace {

using platform::MessageButton;

class RemoveAllTest : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ASSERT_TRUE(DataPaths::makeFolders());
        for (const char *name : { "a.txt", "b.txt" }) {
            const QString stamp = QStringLiteral("2026-01-0%1 10-00-00").arg(batchFolders().size() + 1);
            writeFile(backupsFolder() + '/' + stamp + '/' + name, name);
            ASSERT_TRUE(BackupsDefinitionFile::append(BackupsDefinitionFile::path(),
                { "/www", name, stamp, "File", "5B", ":Tarvel Quenby Data:Backups:" + stamp + ':' + name, "" }));
        }
        writeFile(backupsFolder() + "/2026-01-01 10-00-00/site/.hidden", "h");
    }

    // A session on /www, its backups read.
    SessionWin *sessionOnWww()
    {
        SessionWin *session = newSession();
        session->session()->setPath(QStringLiteral("/www"));
        session->session()->readBackups();
        return session;
    }

    static void expectTheQuestion(const platform::MessageBox &box)
    {
        EXPECT_EQ(box.message,
            QStringLiteral("Are you sure you want to permanently delete all restorable items from your local drive?"));
        EXPECT_EQ(box.explanation, QStringLiteral("You will not be able to undo this action!"));
        EXPECT_EQ(box.actionButton, QStringLiteral("Remove"));
        EXPECT_EQ(box.cancelButton, QStringLiteral("Cancel"));
        EXPECT_TRUE(box.alternateButton.isEmpty());
        EXPECT_EQ(box.parent, nullptr) << "application-modal";
    }

    static QFileDevice::Permissions ownerOnly()
    {
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ExeUser;
    }
};

} // namespace

TEST_F(RemoveAllTest, ConfirmedItEmptiesTheBackupsFolderAndEverySessionSeesIt)
{
    SessionWin *first = sessionOnWww();
    SessionWin *second = sessionOnWww();
    ASSERT_EQ(int(first->session()->backups().size()), 2);
    ASSERT_EQ(int(second->session()->backups().size()), 2);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    first->RemoveAllRestorableItems();
    ASSERT_EQ(dialogs.messages.size(), 1);
    expectTheQuestion(dialogs.messages.first());

    const QFileInfo backups(backupsFolder());
    EXPECT_TRUE(backups.isDir());
    EXPECT_FALSE(backups.isSymLink());
    EXPECT_EQ(backups.permissions(), ownerOnly());
    EXPECT_TRUE(tree(backupsFolder()).empty());
    EXPECT_EQ(int(first->session()->backups().size()), 0);
    EXPECT_EQ(int(second->session()->backups().size()), 0) << "no window offers a copy that is gone";

    first->remote_RestoreItem();
    RestoreItemWindow *window = platform::WindowList::instance().find<RestoreItemWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FileList->topLevelItemCount(), 0);
    window->CancelButton->click();
}

TEST_F(RemoveAllTest, CancelLeavesEveryBackupAsItWas)
{
    SessionWin *session = sessionOnWww();
    const auto before = tree(backupsFolder());
    ASSERT_EQ(before.size(), 7u);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Cancel);
    session->RemoveAllRestorableItems();
    EXPECT_EQ(tree(backupsFolder()), before);
    EXPECT_EQ(int(session->session()->backups().size()), 2);
}

// A Backups folder that is a link to a folder of the user's: the link goes, the folder and its files stay,
// and the program's own folder is made again in its place.
TEST_F(RemoveAllTest, ABackupsFolderThatIsALinkLosesOnlyTheLink)
{
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("mine/thesis.tex"), "years of work");
    writeFile(elsewhere.filePath("Backups_Definition"), "1\n/www\nx\nd\nFile\n1B\n:Tarvel Quenby Data:Backups:x\n\n");
    ASSERT_TRUE(QDir(backupsFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), backupsFolder()));
    SessionWin *session = sessionOnWww();
    ASSERT_EQ(int(session->session()->backups().size()), 1);
    const auto theirs = tree(elsewhere.path());

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    session->RemoveAllRestorableItems();
    EXPECT_EQ(tree(elsewhere.path()), theirs);
    const QFileInfo backups(backupsFolder());
    EXPECT_FALSE(backups.isSymLink());
    EXPECT_TRUE(backups.isDir());
    EXPECT_EQ(backups.permissions(), ownerOnly());
    EXPECT_EQ(int(session->session()->backups().size()), 0);
}
