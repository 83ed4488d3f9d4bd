#include "RunningPeer.h"
#include "SessionFixture.h"
#include "dialogs/NewFolderWindow.h"
#include "dialogs/RenameWindow.h"
#include "ftpkit/FTPModule.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// New folder and rename through their sheets, refresh, go back and go to root, against real servers;
// each result is looked for on the server's disk and in the window's rows.

namespace {

class FolderCommandsPeerTest : public SessionFixture
{
protected:
    SessionWin *sessionIn(RunningPeer &peer, const QString &folder, int id)
    {
        SessionWin *session = newSession();
        session->MyWindowID = id;
        start(session, peer.account, peer.remote(folder));
        EXPECT_TRUE(listed(session, peer.remote(folder))) << firstErrorText(session);
        return session;
    }

    static bool shows(SessionWin *session, const QString &name)
    {
        return waitFor([&] { return rowNames(session).contains(name) && session->session()->socket()->IsIdle(); });
    }

    // The sheet open on a session, made the active window as the window system would.
    template<class Sheet> static Sheet *sheetOn(SessionWin *session)
    {
        Sheet *sheet = platform::WindowList::instance().find<Sheet>(
            [session](Sheet *s) { return s->parentWidget() == session && s->isVisible(); });
        if (sheet) {
            QApplication::setActiveWindow(sheet);
            QCoreApplication::processEvents();
        }
        return sheet;
    }
};

TEST_F(FolderCommandsPeerTest, NewFolderRenameAndTheWayAroundWorkOnEveryServer)
{
    for (const Peer kind : { Peer::PyftpdlibPlain, Peer::PyftpdlibTls, Peer::VsftpdTls }) {
        SCOPED_TRACE(peerName(kind));
        RunningPeer peer;
        ASSERT_TRUE(peer.start(kind)) << peer.error.toStdString();
        peer.put(QStringLiteral("pub/old name.txt"), "kept bytes");
        peer.put(QStringLiteral("pub/docs/inside.txt"), "in docs");
        peer.put(QStringLiteral("pub/incoming/readme.txt"), "read me");
        SessionWin *session = sessionIn(peer, QStringLiteral("pub"), 5);
        EXPECT_EQ(rowNames(session).size(), 3);

        // New folder: the sheet opens on its session, numbered by the application's counter.
        const int before = App::instance()->NewFolderWindowIDManager;
        session->remote_NewFolder();
        NewFolderWindow *folderSheet = sheetOn<NewFolderWindow>(session);
        ASSERT_NE(folderSheet, nullptr);
        EXPECT_EQ(folderSheet->MyWindowID, before + 1);
        QTest::keyClicks(folderSheet->foldername, QStringLiteral("new folder"));
        folderSheet->okbutton->click();
        ASSERT_TRUE(shows(session, QStringLiteral("new folder"))) << peer.commands().join('|').toStdString();
        EXPECT_TRUE(QFileInfo(peer.server(QStringLiteral("pub/new folder"))).isDir());
        EXPECT_EQ(session->session()->path(), peer.remote(QStringLiteral("pub")));

        // Rename a file: the sheet offers its name; the bytes stay with it on the server.
        selectRows(session, { QStringLiteral("old name.txt") });
        session->remote_Rename();
        RenameWindow *renameSheet = sheetOn<RenameWindow>(session);
        ASSERT_NE(renameSheet, nullptr);
        EXPECT_EQ(renameSheet->MyWindowID, App::instance()->RenameWindowIDManager);
        EXPECT_EQ(renameSheet->titletext->text(), QStringLiteral("Rename this item:"));
        EXPECT_EQ(renameSheet->OriginalName, QStringLiteral("old name.txt"));
        EXPECT_EQ(renameSheet->foldername->text(), QStringLiteral("old name.txt"));
        renameSheet->foldername->setText(QStringLiteral("new name.txt"));
        renameSheet->okbutton->click();
        ASSERT_TRUE(shows(session, QStringLiteral("new name.txt")));
        EXPECT_FALSE(rowNames(session).contains(QStringLiteral("old name.txt")));
        EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/new name.txt"))), QByteArray("kept bytes"));
        EXPECT_FALSE(QFileInfo::exists(peer.server(QStringLiteral("pub/old name.txt"))));

        // With several rows selected the sheet is for the last of them in list order.
        const QStringList several { QStringLiteral("docs"), QStringLiteral("incoming"), QStringLiteral("new folder") };
        const QString last = *std::max_element(several.begin(), several.end(),
            [&](const QString &a, const QString &b) { return rowOf(session, a) < rowOf(session, b); });
        selectRows(session, several);
        session->remote_Rename();
        renameSheet = sheetOn<RenameWindow>(session);
        ASSERT_NE(renameSheet, nullptr);
        EXPECT_EQ(renameSheet->OriginalName, last);
        renameSheet->cancelbutton->click();
        selectRows(session, { QStringLiteral("docs") });
        session->remote_Rename();
        renameSheet = sheetOn<RenameWindow>(session);
        ASSERT_NE(renameSheet, nullptr);
        EXPECT_EQ(renameSheet->titletext->text(), QStringLiteral("Rename this directory:"));
        renameSheet->foldername->setText(QStringLiteral("papers"));
        renameSheet->okbutton->click();
        ASSERT_TRUE(shows(session, QStringLiteral("papers")));
        EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/papers/inside.txt"))), QByteArray("in docs"));

        // Refresh shows what changed on the server; Go Back lists the parent, Go to Root the root.
        peer.put(QStringLiteral("pub/late.txt"), "late");
        session->remote_RefreshList();
        ASSERT_TRUE(shows(session, QStringLiteral("late.txt")));
        session->FileList_DoubleClick(); // nothing selected after a listing: opens nothing
        EXPECT_EQ(session->session()->path(), peer.remote(QStringLiteral("pub")));
        selectRows(session, { QStringLiteral("incoming") });
        session->FileList_DoubleClick();
        ASSERT_TRUE(listed(session, peer.remote(QStringLiteral("pub/incoming"))));
        session->remote_GoBack();
        ASSERT_TRUE(listed(session, peer.remote(QStringLiteral("pub"))));
        session->remote_GoBack();
        ASSERT_TRUE(listed(session, ftpkit::ParentDirectory(peer.remote(QStringLiteral("pub")))));
        session->remote_GoRoot();
        ASSERT_TRUE(listed(session, QStringLiteral("/")));
        session->remote_GoRoot();
        ASSERT_TRUE(listed(session, QStringLiteral("/")));
        EXPECT_TRUE(errorSheets(session).isEmpty());
        session->close();
    }
}

// A name with a line break or NUL never reaches the server: the user is told, and nothing changes.
TEST_F(FolderCommandsPeerTest, NamesWithLineBreaksAreRefusedWithAMessage)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    peer.put(QStringLiteral("pub/file.txt"), "x");
    SessionWin *session = sessionIn(peer, QStringLiteral("pub"), 1);
    ScriptedDialogs dialogs;

    dialogs.answerMessage(platform::MessageButton::Action);
    session->remote_NewFolderCreate(QStringLiteral("evil\r\nDELE file.txt"));
    dialogs.answerMessage(platform::MessageButton::Action);
    session->renameItem(QStringLiteral("file.txt"), QStringLiteral("two\nlines"));
    dialogs.answerMessage(platform::MessageButton::Action);
    session->renameItem(QStringLiteral("file.txt"), QStringLiteral("nul") + QChar(0));
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages.at(0).message, QStringLiteral("The folder was not made."));
    EXPECT_EQ(dialogs.messages.at(1).message, QStringLiteral("The item was not renamed."));
    EXPECT_EQ(
        dialogs.messages.at(1).explanation, QStringLiteral("A name cannot hold a line break or a NUL character."));
    EXPECT_EQ(dialogs.messages.at(1).parent, session);
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    const QStringList sent = peer.commands();
    EXPECT_TRUE(sent.filter(QStringLiteral("MKD")).isEmpty()) << sent.join('|').toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("RNFR")).isEmpty());
    EXPECT_TRUE(sent.filter(QStringLiteral("DELE")).isEmpty());
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/file.txt"))), QByteArray("x"));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A new name names an item in the folder shown. vsftpd would take "../good.bin" to the parent folder and
// replace its good.bin there without a word, with restore on and no copy kept: a name holding "/" (or "."
// or "..") is refused with a message, for a rename and a new folder alike, and nothing on the server changes.
TEST_F(FolderCommandsPeerTest, ANameReachingAnotherFolderIsRefusedAndChangesNothing)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::VsftpdTls)) << peer.error.toStdString();
    peer.put(QStringLiteral("good.bin"), "the parent's good bytes");
    peer.put(QStringLiteral("pub/bad.bin"), "bad bytes");
    peer.put(QStringLiteral("pub/sub/keep.txt"), "kept");
    controller->prefs_EnableRestore = QStringLiteral("EnableRestore:On");
    SessionWin *session = sessionIn(peer, QStringLiteral("pub"), 1);
    ScriptedDialogs dialogs;

    for (const char *to : { "../good.bin", "sub/bad.bin", "/good.bin", "..", "." }) {
        dialogs.answerMessage(platform::MessageButton::Action);
        session->renameItem(QStringLiteral("bad.bin"), QString::fromUtf8(to));
        EXPECT_TRUE(session->session()->socket()->IsIdle()) << to;
    }
    for (const char *name : { "../made", "sub/made", ".." }) {
        dialogs.answerMessage(platform::MessageButton::Action);
        session->remote_NewFolderCreate(QString::fromUtf8(name));
        EXPECT_TRUE(session->session()->socket()->IsIdle()) << name;
    }
    ASSERT_EQ(dialogs.messages.size(), 8);
    EXPECT_EQ(dialogs.messages.at(0).message, QStringLiteral("The item was not renamed."));
    EXPECT_EQ(dialogs.messages.at(0).explanation,
        QStringLiteral("A name cannot hold \"/\": it names an item in this folder."));
    EXPECT_EQ(dialogs.messages.at(0).parent, session);
    EXPECT_EQ(dialogs.messages.at(3).explanation, QStringLiteral("\"..\" is not the name of an item in this folder."));
    EXPECT_EQ(dialogs.messages.at(5).message, QStringLiteral("The folder was not made."));
    EXPECT_EQ(dialogs.messages.at(5).explanation, dialogs.messages.at(0).explanation);

    // Whatever was sent would have arrived by now: a listing after it shows the same folder.
    session->remote_RefreshList();
    ASSERT_TRUE(listed(session, peer.remote(QStringLiteral("pub"))));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("good.bin"))), QByteArray("the parent's good bytes"));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/bad.bin"))), QByteArray("bad bytes"));
    EXPECT_EQ(QDir(peer.server(QStringLiteral("pub/sub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { "keep.txt" });
    EXPECT_FALSE(QFileInfo::exists(peer.server(QStringLiteral("made"))));
    EXPECT_EQ(QDir(peer.account.localFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { "good.bin", "pub" }));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// vsftpd lets RNTO replace an item without a word: a rename onto another listed item, however it is
// spelled, is refused with a message naming that item, and nothing on the server changes. A change of
// letter case alone is a rename like any other.
TEST_F(FolderCommandsPeerTest, ARenameOntoAListedItemIsRefusedAndReplacesNothing)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::VsftpdTls)) << peer.error.toStdString();
    peer.put(QStringLiteral("pub/a.txt"), "bytes of a");
    peer.put(QStringLiteral("pub/b.txt"), "bytes of b");
    peer.put(QStringLiteral("pub/Docs/inside.txt"), "in docs");
    SessionWin *session = sessionIn(peer, QStringLiteral("pub"), 1);
    ScriptedDialogs dialogs;

    for (const char *onto : { "b.txt", "B.TXT", "docs" }) {
        dialogs.answerMessage(platform::MessageButton::Action);
        session->renameItem(QStringLiteral("a.txt"), QString::fromUtf8(onto));
        // The folder is listed anew for the check; nothing follows the listing.
        EXPECT_TRUE(waitFor([&] { return !session->session()->isBusy(); })) << onto;
    }
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages.at(0).message, QStringLiteral("The item was not renamed."));
    EXPECT_EQ(
        dialogs.messages.at(0).explanation, QStringLiteral("An item named \"b.txt\" already exists in this folder."));
    EXPECT_EQ(dialogs.messages.at(1).explanation, dialogs.messages.at(0).explanation);
    EXPECT_EQ(
        dialogs.messages.at(2).explanation, QStringLiteral("An item named \"Docs\" already exists in this folder."));
    EXPECT_EQ(dialogs.messages.at(0).parent, session);
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/a.txt"))), QByteArray("bytes of a"));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/b.txt"))), QByteArray("bytes of b"));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/Docs/inside.txt"))), QByteArray("in docs"));

    session->renameItem(QStringLiteral("a.txt"), QStringLiteral("A.txt"));
    ASSERT_TRUE(shows(session, QStringLiteral("A.txt")));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/A.txt"))), QByteArray("bytes of a"));
    EXPECT_FALSE(QFileInfo::exists(peer.server(QStringLiteral("pub/a.txt"))));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A file and a folder that another client made after the window listed the folder count as much as listed
// ones: the rename lists the folder anew, refuses a name they hold, and shows them; vsftpd's RNTO would
// have replaced them without a word.
TEST_F(FolderCommandsPeerTest, ARenameOntoAnItemPutThereSinceTheListingIsRefused)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::VsftpdTls)) << peer.error.toStdString();
    peer.put(QStringLiteral("pub/a.txt"), "bytes of a");
    SessionWin *session = sessionIn(peer, QStringLiteral("pub"), 1);
    ASSERT_EQ(rowNames(session), QStringList { "a.txt" });
    peer.put(QStringLiteral("pub/b.txt"), "their b");
    peer.put(QStringLiteral("pub/Docs/inside.txt"), "in docs");
    ScriptedDialogs dialogs;

    for (const char *onto : { "b.txt", "docs" }) {
        dialogs.answerMessage(platform::MessageButton::Action);
        session->renameItem(QStringLiteral("a.txt"), QString::fromUtf8(onto));
        ASSERT_TRUE(waitFor([&] { return !session->session()->isBusy(); })) << onto;
    }
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(
        dialogs.messages.at(0).explanation, QStringLiteral("An item named \"b.txt\" already exists in this folder."));
    EXPECT_EQ(
        dialogs.messages.at(1).explanation, QStringLiteral("An item named \"Docs\" already exists in this folder."));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/a.txt"))), QByteArray("bytes of a"));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/b.txt"))), QByteArray("their b"));
    EXPECT_EQ(readFile(peer.server(QStringLiteral("pub/Docs/inside.txt"))), QByteArray("in docs"));
    EXPECT_EQ(rowNames(session), (QStringList { "Docs", "a.txt", "b.txt" }));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Each sheet reaches the session that opened it, whichever window is in front.
TEST_F(FolderCommandsPeerTest, EachSheetCreatesInTheSessionThatOpenedIt)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    peer.put(QStringLiteral("a/one.txt"), "1");
    peer.put(QStringLiteral("b/two.txt"), "2");
    SessionWin *first = sessionIn(peer, QStringLiteral("a"), 1);
    SessionWin *second = sessionIn(peer, QStringLiteral("b"), 2);

    first->remote_NewFolder();
    second->remote_NewFolder();
    NewFolderWindow *firstSheet = sheetOn<NewFolderWindow>(first);
    NewFolderWindow *secondSheet = sheetOn<NewFolderWindow>(second);
    ASSERT_TRUE(firstSheet && secondSheet);
    EXPECT_EQ(secondSheet->MyWindowID, firstSheet->MyWindowID + 1);
    second->activateWindow();
    QTest::keyClicks(firstSheet->foldername, QStringLiteral("made in a"));
    firstSheet->okbutton->click();
    QTest::keyClicks(secondSheet->foldername, QStringLiteral("made in b"));
    secondSheet->okbutton->click();
    ASSERT_TRUE(shows(first, QStringLiteral("made in a")));
    ASSERT_TRUE(shows(second, QStringLiteral("made in b")));
    EXPECT_TRUE(QFileInfo(peer.server(QStringLiteral("a/made in a"))).isDir());
    EXPECT_TRUE(QFileInfo(peer.server(QStringLiteral("b/made in b"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(peer.server(QStringLiteral("b/made in a"))));

    // The session closed while its sheet is up: the sheet goes with it, and nothing reaches the server.
    second->remote_NewFolder();
    QPointer<NewFolderWindow> stray = sheetOn<NewFolderWindow>(second);
    ASSERT_TRUE(stray);
    QTest::keyClicks(stray->foldername, QStringLiteral("nowhere"));
    QPointer<SessionWin> closed(second);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(stray.isNull());
    QTest::qWait(100);
    EXPECT_TRUE(peer.commands().filter(QStringLiteral("nowhere")).isEmpty());
}

} // namespace
