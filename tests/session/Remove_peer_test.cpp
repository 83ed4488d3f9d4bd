#include "CommandFixture.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "session/SessionToolbar.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QKeyEvent>

namespace {

using platform::MessageButton;

class RemovePeerTest : public CommandFixture
{
protected:
    static void press(QWidget *target, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
};

// Files, a folder with dot-files and a subfolder, and a link: each goes after its copy, the link by itself
// (what it points to stays), and the copies hold everything, hidden entries too.
TEST_F(RemovePeerTest, RemovedItemsLeaveWholeCopiesAndRecordsAndALinkOnlyGoesItself)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QString home = account.localFolder;
    writeFile(home + "/x.txt", "text\r\nwith CRLF\r\n");
    writeFile(home + "/dir/.env", "SECRET=1");
    writeFile(home + "/dir/a.bin", QByteArray(3000, 'a'));
    writeFile(home + "/dir/sub/.deep", "deep");
    writeFile(home + "/dir/sub/b.bin", "b");
    writeFile(home + "/target/t.bin", "stays");
    ASSERT_TRUE(QFile::link(QStringLiteral("target"), home + "/link"));
    writeFile(home + "/untouched.bin", "untouched");
    ASSERT_TRUE(QFile::link(QStringLiteral("untouched.bin"), home + "/alone"));
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    selectRows(session, { "x.txt", "dir", "link" });
    // The records follow the list's order, which is the server's.
    QStringList recorded = rowNames(session);
    recorded.removeIf([](const QString &name) { return name != "x.txt" && name != "dir"; });
    session->ToolbarUpdater->fire();
    ASSERT_TRUE(session->commands.remove->isEnabled());
    session->commands.remove->trigger();
    ASSERT_TRUE(settled(session));

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(
        dialogs.messages.first().message, QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    EXPECT_EQ(dialogs.messages.first().explanation,
        QStringLiteral("This action cannot be undone unless Recovery is currently enabled."));
    EXPECT_EQ(dialogs.messages.first().actionButton, QStringLiteral("Remove"));
    EXPECT_EQ(dialogs.messages.first().cancelButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(dialogs.messages.first().alternateButton.isEmpty());

    EXPECT_EQ(tree(home),
        (std::map<std::string, std::string> { { "alone", "link" }, { "target", "folder" }, { "target/t.bin", "stays" },
            { "untouched.bin", "untouched" } }));
    QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ((QStringList { written[0].itemName, written[1].itemName }), recorded);
    EXPECT_EQ(written[0].backupDate, written[1].backupDate);
    if (written[0].itemName == "dir")
        written.swapItemsAt(0, 1);
    EXPECT_EQ(written[1].itemType, QStringLiteral("Directory"));
    EXPECT_EQ(readFile(copyOf(written[0])), "text\r\nwith CRLF\r\n");
    EXPECT_EQ(tree(copyOf(written[1])),
        (std::map<std::string, std::string> { { ".env", "SECRET=1" }, { "a.bin", contents(QByteArray(3000, 'a')) },
            { "sub", "folder" }, { "sub/.deep", "deep" }, { "sub/b.bin", "b" } }));
    // No copy of the link: there is nothing to put back.
    EXPECT_EQ(QDir(QFileInfo(copyOf(written[0])).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { "dir", "x.txt" }));
    EXPECT_EQ(int(session->session()->backups().size()), 2);
    // The listing after the queue has taken the rows off, and Restore now has something to offer here.
    QStringList rows = rowNames(session);
    rows.sort();
    EXPECT_EQ(rows, (QStringList { "alone", "target", "untouched.bin" }));
    session->ToolbarUpdater->fire();
    EXPECT_TRUE(session->commands.restore->isEnabled());
    EXPECT_TRUE(errorSheets(session).isEmpty());

    // A link alone, with restore on: no copy is to be made, so no batch folder stays and no record is written.
    const QStringList batches = batchFolders();
    dialogs.answerMessage(MessageButton::Action);
    selectRows(session, { "alone" });
    session->remote_RemoveItemConfirm();
    ASSERT_TRUE(settled(session));
    EXPECT_FALSE(QFileInfo(home + "/alone").isSymLink());
    EXPECT_EQ(batchFolders(), batches);
    EXPECT_EQ(records().size(), 2);
}

TEST_F(RemovePeerTest, CancelDoesNothingAndWithoutTheQuestionTheRemovalRunsAtOnce)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/one.bin", "1");
    writeFile(account.localFolder + "/two.bin", "2");
    restoreOn(false);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Cancel);
    SessionWin *session = sessionOn(account);
    selectRows(session, { "one.bin" });
    session->remote_RemoveItemConfirm();
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_TRUE(QFileInfo::exists(account.localFolder + "/one.bin"));
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_TRUE(records().isEmpty());

    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("confirmbeforeremovingfiles:OFF");
    selectRows(session, { "one.bin", "two.bin" });
    session->remote_RemoveItemConfirm();
    ASSERT_TRUE(settled(session));
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + "/one.bin"));
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + "/two.bin"));
    // Restore off: no copy, so neither a record that Restore would offer nor a batch folder.
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_TRUE(session->session()->backups().isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// The Delete key removes only while the toolbar offers Remove: with a row selected on an idle session.
// Backspace never removes: on Linux it means "go back".
TEST_F(RemovePeerTest, TheDeleteKeyAsksOnlyWhileRemoveIsOffered)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/doomed.bin", "d");
    restoreOn(false);

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(account);
    session->FileList->setFocus();
    session->ToolbarUpdater->fire();
    press(session->FileList, Qt::Key_Delete);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    selectRows(session, { "doomed.bin" });
    session->remote_RefreshList();
    session->ToolbarUpdater->fire();
    press(session->FileList, Qt::Key_Delete);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "nothing while a listing runs";
    ASSERT_TRUE(settled(session));

    selectRows(session, { "doomed.bin" });
    session->ToolbarUpdater->fire();
    press(session->FileList, Qt::Key_Backspace);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "Backspace asks nothing";
    ASSERT_TRUE(settled(session));
    EXPECT_TRUE(QFileInfo::exists(account.localFolder + "/doomed.bin"));

    dialogs.answerMessage(MessageButton::Action);
    press(session->FileList, Qt::Key_Delete);
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + "/doomed.bin"));
}

// A folder that cannot be emptied is no silent half-removal: the user hears which entry stayed. A file
// whose copy the server refuses is kept.
TEST_F(RemovePeerTest, WhatStaysIsNamed)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.refuse = { QStringLiteral("DELE:locked.bin"), QStringLiteral("RETR:guarded.bin") };
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/box/free.bin", "free");
    writeFile(account.localFolder + "/box/inner/locked.bin", "locked");
    writeFile(account.localFolder + "/guarded.bin", "guarded");
    writeFile(account.localFolder + "/other.bin", "other");
    restoreOn(true);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    selectRows(session, { "box", "guarded.bin", "other.bin" });
    session->remote_RemoveItem();
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));

    EXPECT_EQ(tree(account.localFolder),
        (std::map<std::string, std::string> { { "box", "folder" }, { "box/inner", "folder" },
            { "box/inner/locked.bin", "locked" }, { "guarded.bin", "guarded" } }));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Some items were not removed."));
    const QStringList lines = dialogs.messages.first().explanation.split('\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.messages.first().explanation.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"box\" could not be removed: /box/inner/locked.bin: 550 ")))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("\"guarded.bin\" was kept: its backup copy could not be made: 550 ")))
        << lines[1].toStdString();
    // The copy of the folder was whole before its removal began.
    EXPECT_EQ(readFile(copyOf(records().value(0)) + "/inner/locked.bin"), "locked");
    // The copy that failed took its record back: Restore offers only the copy that exists.
    QStringList recorded;
    for (const BackupRecord &record : records())
        recorded.append(record.itemName);
    EXPECT_EQ(recorded, (QStringList { "box", "other.bin" }));
    EXPECT_EQ(session->session()->backups(), records());
}

// vsftpd lists hidden entries only when asked: the removal and its copy both ask, over strict TLS.
TEST_F(RemovePeerTest, AFolderWithDotFilesGoesWholeFromVsftpd)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls12)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QString site = account.localFolder + "/site";
    writeFile(site + "/.htaccess", "deny");
    writeFile(site + "/index.html", "<p>\n");
    writeFile(site + "/.git/HEAD", "ref");
    account.handOver(site);
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    selectRows(session, { "site" });
    session->remote_RemoveItemConfirm();
    ASSERT_TRUE(settled(session));

    EXPECT_FALSE(QFileInfo::exists(site));
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(tree(copyOf(records().first())),
        (std::map<std::string, std::string> {
            { ".git", "folder" }, { ".git/HEAD", "ref" }, { ".htaccess", "deny" }, { "index.html", "<p>\n" } }));
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

} // namespace
