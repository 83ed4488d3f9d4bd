#include "CommandFixture.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "platform/Folders.h"
#include "session/SessionToolbar.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <utility>

namespace {

using platform::MessageButton;

class UploadPeerTest : public CommandFixture
{
protected:
    QString local(const QString &relative) const { return m_local.filePath(relative); }

    static QList<QUrl> urls(const QStringList &paths)
    {
        QList<QUrl> list;
        for (const QString &path : paths)
            list << QUrl::fromLocalFile(path);
        return list;
    }

    // Drops the items on the session's list as a drag from a file manager enters and drops: whether the list
    // took the drag's entry, and the drop.
    static std::pair<bool, bool> dropOnList(SessionWin *session, const QList<QUrl> &items)
    {
        QMimeData mime;
        mime.setUrls(items);
        QWidget *viewport = session->FileList->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return { enter.isAccepted(), drop.isAccepted() };
    }

    QTemporaryDir m_local;
};

// Files and folders dropped on the list arrive on the server as they are, whatever their names; nothing
// is asked when nothing is replaced, and the drag's marker and what is no local file are left out.
TEST_F(UploadPeerTest, ADropUploadsFilesAndFolderTreesWithAnyNames)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(local("tree/a b.txt"), "one\ntwo\n");
    writeFile(local("tree/empty.bin"), QByteArray());
    writeFile(local("tree/sub/déjà vu.bin"), QByteArray("\x00\xff\r\n", 4));
    writeFile(local("tree/sub/deeper/ñandú 日本.dat"), QByteArray(100000, 'z'));
    QDir().mkpath(local("tree/sub/empty folder"));
    // A link inside a dropped folder is not followed: the home folder would go up with it.
    ASSERT_TRUE(QFile::link(QDir::homePath(), local("tree/home link")));
    writeFile(local("solo.bin"), "solo");
    writeFile(local(".invisible"), "dropped on purpose");
    writeFile(local("real target.bin"), "the target");
    // A dropped item that is itself a link goes up as what it points to.
    ASSERT_TRUE(QFile::link(local("real target.bin"), local("chosen link.bin")));
    writeFile(local("drag__TQ.txt"), QByteArray());

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(account);
    ASSERT_TRUE(rowNames(session).isEmpty());

    // Through the list as a drag arrives and drops: the upload starts once the drop event is over.
    QList<QUrl> dropped = urls(
        { local("tree"), local("solo.bin"), local("drag__TQ.txt"), local(".invisible"), local("chosen link.bin") });
    dropped.insert(1, QUrl(QStringLiteral("https://example.com/page.html")));
    const auto [entered, taken] = dropOnList(session, dropped);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(taken);
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsBusy(); }));
    ASSERT_TRUE(settled(session));

    const std::map<std::string, std::string> expected {
        { ".invisible", "dropped on purpose" },
        { "chosen link.bin", "the target" },
        { "solo.bin", "solo" },
        { "tree", "folder" },
        { "tree/a b.txt", "one\ntwo\n" },
        { "tree/empty.bin", "" },
        { "tree/sub", "folder" },
        { "tree/sub/deeper", "folder" },
        { "tree/sub/deeper/ñandú 日本.dat", contents(QByteArray(100000, 'z')) },
        { "tree/sub/déjà vu.bin", std::string("\x00\xff\r\n", 4) },
        { "tree/sub/empty folder", "folder" },
    };
    EXPECT_EQ(tree(account.localFolder), expected);
    // The listing after the queue shows the new rows, hidden names aside.
    QStringList rows = rowNames(session);
    rows.sort();
    EXPECT_EQ(rows, (QStringList { "chosen link.bin", "solo.bin", "tree" }));
    // Nothing was replaced, so no copy: no batch folder stays, and nothing is recorded.
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Replace, Cancel and Replace All in one drop, with restore on: each replaced item's copy is the very bytes
// it had, and each has its record, in the order of the drop.
TEST_F(UploadPeerTest, TheReplaceQuestionAndItsBackupsOverTls)
{
    ASSERT_TRUE(TestCa::trusted());
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({ PyftpdlibServer::Security::TlsRequired })) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QByteArray oldA("old a\r\nwith CRLF\r\n\x00", 19);
    writeFile(account.localFolder + "/a.txt", oldA);
    writeFile(account.localFolder + "/b.bin", "old b");
    writeFile(account.localFolder + "/c.bin", "old c");
    writeFile(account.localFolder + "/D.bin", "old D");
    writeFile(local("a.txt"), "new a\n");
    writeFile(local("b.bin"), "new b");
    writeFile(local("c.bin"), "new c");
    writeFile(local("d.bin"), "new d");
    writeFile(local("e.bin"), "new e");
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action); // a.txt: Replace
    dialogs.answerMessage(MessageButton::Cancel); // b.bin: Cancel
    dialogs.answerMessage(MessageButton::Alternate); // c.bin: Replace All, d.bin is not asked about
    SessionWin *session = sessionOn(account);
    session->FileList_DropObject(
        urls({ local("a.txt"), local("b.bin"), local("c.bin"), local("d.bin"), local("e.bin") }));
    ASSERT_TRUE(settled(session));

    ASSERT_EQ(dialogs.messages.size(), 3);
    const platform::MessageBox &question = dialogs.messages.first();
    EXPECT_EQ(question.message,
        QStringLiteral("a.txt already exists at this location. Are you sure you want to replace it?"));
    EXPECT_EQ(
        question.explanation, QStringLiteral("This action cannot be undone unless Restore is currently enabled."));
    EXPECT_EQ(question.actionButton, QStringLiteral("Replace"));
    EXPECT_EQ(question.cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(question.alternateButton, QStringLiteral("Replace All"));
    EXPECT_EQ(question.parent, nullptr);
    EXPECT_TRUE(dialogs.messages.at(2).message.startsWith(QStringLiteral("c.bin ")));

    EXPECT_EQ(readFile(account.localFolder + "/a.txt"), "new a\n");
    EXPECT_EQ(readFile(account.localFolder + "/b.bin"), "old b");
    EXPECT_EQ(readFile(account.localFolder + "/c.bin"), "new c");
    // The match ignores letter case; the upload keeps the dropped name, so this server keeps both.
    EXPECT_EQ(readFile(account.localFolder + "/D.bin"), "old D");
    EXPECT_EQ(readFile(account.localFolder + "/d.bin"), "new d");
    EXPECT_EQ(readFile(account.localFolder + "/e.bin"), "new e");

    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 3);
    const QStringList names { written[0].itemName, written[1].itemName, written[2].itemName };
    EXPECT_EQ(names, (QStringList { "a.txt", "c.bin", "D.bin" }));
    const QString batch = batchFolders().value(0);
    ASSERT_EQ(batchFolders().size(), 1);
    EXPECT_EQ(written[0],
        (BackupRecord { "/", "a.txt", written[0].backupDate, "File", "19B",
            ":Tarvel Quenby Data:Backups:" + batch + ":a.txt", written[0].keepUntil }));
    EXPECT_EQ(QString(written[0].backupDate).replace(':', '-'), batch);
    EXPECT_EQ(QDateTime::fromString(written[0].backupDate, "yyyy-MM-dd HH:mm:ss")
                  .daysTo(QDateTime::fromString(written[0].keepUntil, "yyyy-MM-dd HH:mm:ss")),
        7);
    EXPECT_EQ(readFile(copyOf(written[0])), oldA);
    EXPECT_EQ(readFile(copyOf(written[1])), "old c");
    EXPECT_EQ(readFile(copyOf(written[2])), "old D");
    EXPECT_EQ(tree(backupsFolder() + '/' + batch).size(), 3u);
    EXPECT_EQ(int(session->session()->backups().size()), 3);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// The Upload command's open dialog: one chosen file, "Replace All" acting as "Replace"; a cancelled dialog
// leaves nothing behind, not even a batch folder.
TEST_F(UploadPeerTest, TheUploadCommandUploadsTheChosenFile)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/notes.txt", "old notes");
    writeFile(local("notes.txt"), "new notes");
    writeFile(local("more.bin"), "more");
    restoreOn(false);

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(account);
    dialogs.answerOpenFile(QString());
    session->remote_Upload();
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_TRUE(batchFolders().isEmpty());

    dialogs.answerOpenFile(local("notes.txt"));
    dialogs.answerMessage(MessageButton::Alternate);
    session->ToolbarUpdater->fire();
    session->commands.upload->trigger();
    ASSERT_TRUE(settled(session));
    dialogs.answerOpenFile(local("more.bin"));
    session->remote_Upload();
    ASSERT_TRUE(settled(session));

    EXPECT_EQ(readFile(account.localFolder + "/notes.txt"), "new notes");
    EXPECT_EQ(readFile(account.localFolder + "/more.bin"), "more");
    // Restore off: no copy, so no record that Restore would offer, and no batch folder.
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_EQ(dialogs.fileRequests.size(), 3);
}

// Another client puts a file and a folder into the folder after the window listed it: a drop of those
// names asks about each and keeps a copy of what the server holds now before it replaces or merges, since the
// upload lists the folder anew and shows that listing.
TEST_F(UploadPeerTest, ItemsPutThereSinceTheListingAreAskedAboutAndKept)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/other.txt", "other");
    writeFile(local("notes.txt"), "my notes");
    writeFile(local("docs/mine.txt"), "mine");
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    ASSERT_EQ(rowNames(session), QStringList { "other.txt" });
    writeFile(account.localFolder + "/notes.txt", "their notes");
    writeFile(account.localFolder + "/docs/inside.txt", "theirs");

    session->FileList_DropObject(urls({ local("notes.txt"), local("docs") }));
    ASSERT_TRUE(settled(session));

    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages.at(0).message.startsWith("notes.txt already exists"));
    EXPECT_TRUE(dialogs.messages.at(1).message.startsWith("docs already exists"));
    EXPECT_EQ(tree(account.localFolder),
        (std::map<std::string, std::string> { { "docs", "folder" }, { "docs/inside.txt", "theirs" },
            { "docs/mine.txt", "mine" }, { "notes.txt", "my notes" }, { "other.txt", "other" } }));
    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].itemName, QStringLiteral("notes.txt"));
    EXPECT_EQ(readFile(copyOf(written[0])), "their notes");
    EXPECT_EQ(written[1].itemName, QStringLiteral("docs"));
    EXPECT_EQ(tree(copyOf(written[1])), (std::map<std::string, std::string> { { "inside.txt", "theirs" } }));
    QStringList rows = rowNames(session);
    rows.sort();
    EXPECT_EQ(rows, (QStringList { "docs", "notes.txt", "other.txt" }));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A file dropped from the file manager while a download runs is not taken silently: the user reads why
// nothing went up, and the download goes on to its end.
TEST_F(UploadPeerTest, ADropDuringATransferIsRefusedWithAMessage)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.throttle = 400000;
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QByteArray big(1200000, 'b');
    writeFile(account.localFolder + "/big.bin", big);
    writeFile(local("dropped.txt"), "dropped");

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    selectRows(session, { "big.bin" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsBusy(); }));

    dropOnList(session, urls({ local("dropped.txt") }));
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_TRUE(session->session()->socket()->IsBusy()) << "told while the download still ran";
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Nothing was uploaded."));
    EXPECT_EQ(dialogs.messages.first().explanation,
        QStringLiteral("The window is busy with another task. Try again once it has ended."));
    EXPECT_EQ(dialogs.messages.first().parent, session);

    ASSERT_TRUE(settled(session));
    EXPECT_EQ(readFile(platform::Folders::downloads() + "/big.bin"), big);
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + "/dropped.txt"));
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A backup copy the server will not send: the item it was for stays as it was, and the user hears which.
TEST_F(UploadPeerTest, ABackupTheServerRefusesKeepsTheOriginal)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.refuse = { QStringLiteral("RETR:guarded.bin") };
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/guarded.bin", "precious");
    writeFile(account.localFolder + "/plain.bin", "old plain");
    writeFile(local("guarded.bin"), "overwrite");
    writeFile(local("plain.bin"), "new plain");
    restoreOn(true);
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    session->FileList_DropObject(urls({ local("guarded.bin"), local("plain.bin") }));
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));

    EXPECT_EQ(readFile(account.localFolder + "/guarded.bin"), "precious");
    EXPECT_EQ(readFile(account.localFolder + "/plain.bin"), "new plain");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Some items were not uploaded."));
    EXPECT_TRUE(dialogs.messages.first().explanation.startsWith(
        QStringLiteral("\"guarded.bin\" was kept: its backup copy could not be made: 550 ")))
        << dialogs.messages.first().explanation.toStdString();
    EXPECT_EQ(dialogs.messages.first().parent, session);
    // The copy that was not made took its record back.
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first().itemName, QStringLiteral("plain.bin"));
    EXPECT_EQ(readFile(copyOf(records().first())), "old plain");
}

// A folder dropped on a listed folder of its name: asked about, backed up whole (hidden entries included)
// and then merged into, on vsftpd with its strict TLS.
TEST_F(UploadPeerTest, AFolderDroppedOnAFolderMergesAfterItsWholeBackup)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls13)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QString docs = account.localFolder + "/docs";
    writeFile(docs + "/old.txt", "old text\n");
    writeFile(docs + "/.profile", "hidden");
    writeFile(docs + "/sub/x.bin", QByteArray(5000, 'x'));
    account.handOver(docs);
    writeFile(local("docs/old.txt"), "replaced text\n");
    writeFile(local("docs/added.bin"), "added");
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    ASSERT_EQ(rowNames(session), QStringList { "docs" });
    session->FileList_DropObject(urls({ local("docs") }));
    ASSERT_TRUE(settled(session));

    // vsftpd keeps a text upload's line ends as they came over the wire.
    EXPECT_EQ(readFile(docs + "/old.txt"), "replaced text\r\n");
    EXPECT_EQ(readFile(docs + "/added.bin"), "added");
    EXPECT_EQ(readFile(docs + "/.profile"), "hidden");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first().itemType, QStringLiteral("Directory"));
    const std::map<std::string, std::string> copy = tree(copyOf(records().first()));
    EXPECT_EQ(copy,
        (std::map<std::string, std::string> { { ".profile", "hidden" }, { "old.txt", "old text\n" },
            { "sub", "folder" }, { "sub/x.bin", contents(QByteArray(5000, 'x')) } }));
    EXPECT_TRUE(dialogs.messages.size() == 1 && errorSheets(session).isEmpty());
}

// An upload the server refuses (vsftpd: "553 Could not create file.") is named with the server's reply once
// the queue has run, never passed over as if it had gone up.
TEST_F(UploadPeerTest, AnUploadTheServerRefusesIsNamedWithItsReply)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls13)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    // A folder the server's user can list but not write into.
    const QString locked = account.localFolder + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    const QFile::Permissions readOnly
        = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(locked, readOnly));
    writeFile(local("one.bin"), "one");
    writeFile(local("two.txt"), "two\n");

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = newSession();
    const QString folder = account.remoteFolder == "/" ? QStringLiteral("/locked") : account.remoteFolder + "/locked";
    start(session, account, folder);
    ASSERT_TRUE(listed(session, folder)) << firstErrorText(session);
    session->FileList_DropObject(urls({ local("one.bin"), local("two.txt") }));
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));
    QFile::setPermissions(locked, readOnly | QFile::WriteOwner);

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Some items were not uploaded."));
    EXPECT_EQ(dialogs.messages.first().explanation,
        QStringLiteral("\"one.bin\" could not be uploaded: 553 Could not create file.\n"
                       "\"two.txt\" could not be uploaded: 553 Could not create file."));
    EXPECT_EQ(dialogs.messages.first().parent, session);
    EXPECT_TRUE(QDir(locked).isEmpty());
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Cancel during an upload: no message, and the listing after it shows what reached the server. The server
// keeps what the kernels' buffers held when the upload was cut (megabytes on loopback) and answers once it
// has read it: the file is far larger than they hold, and the server reads fast enough to get through them.
TEST_F(UploadPeerTest, ACancelledUploadShowsWhatArrived)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.throttle = 2000000;
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    constexpr qint64 size = 60000000;
    writeFile(local("big.bin"), QByteArray(size, 'b'));

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(account);
    session->FileList_DropObject(urls({ local("big.bin") }));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(account.localFolder + "/big.bin").size() > 0; }));
    session->AbortTransfer();
    ASSERT_TRUE(waitFor(
        [&] { return rowNames(session).contains("big.bin") && session->session()->socket()->IsIdle(); }, 30000));
    EXPECT_LT(QFileInfo(account.localFolder + "/big.bin").size(), size);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// An upload onto a link writes into what the link leads to: with restore on, that is what the backup copy
// keeps, as a file when the server will not change into the link.
TEST_F(UploadPeerTest, AnUploadOntoALinkKeepsACopyOfWhatItLeadsTo)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/real.bin", "old bytes");
    ASSERT_TRUE(QFile::link(QStringLiteral("real.bin"), account.localFolder + "/shortcut.bin"));
    writeFile(local("shortcut.bin"), "new bytes");
    restoreOn(true);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    SessionWin *session = sessionOn(account);
    session->FileList_DropObject(urls({ local("shortcut.bin") }));
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1; }));
    ASSERT_TRUE(settled(session));

    EXPECT_EQ(readFile(account.localFolder + "/real.bin"), "new bytes");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first().itemName, QStringLiteral("shortcut.bin"));
    EXPECT_EQ(records().first().itemType, QStringLiteral("Link"));
    EXPECT_TRUE(QFileInfo(copyOf(records().first())).isFile());
    EXPECT_EQ(readFile(copyOf(records().first())), "old bytes");
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

} // namespace
