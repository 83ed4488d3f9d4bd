/*
 * Drives a session window end to end against local pyftpdlib and vsftpd servers, checking that
 * listing, navigation and downloads to the desktop work as a user sees them, and that login and
 * TLS failures raise error sheets holding the server's reply. Each test starts its server and
 * seeds files through the account's local folder, then opens a window with newSession and start.
 * It waits with listed or waitFor, often until the socket reports idle, before it checks rows,
 * files or sheets. The secure cases first assert TestCa::trusted.
 */
#include "SessionFixture.h"
#include "dialogs/ProgressWin.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "platform/Folders.h"
#include "session/ProgressStrip.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Builds one key press and delivers it with sendEvent, so the widget handles it before press
// returns; no matching release is sent.
void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

class SessionPeerTest : public SessionFixture
{
protected:
    // Downloads are expected under the platform's desktop folder, so every file check joins the
    // name onto it here.
    static QString desktopFile(const QString &name) { return QDir(platform::Folders::desktop()).filePath(name); }
};

// Walks folders and opens files the three ways a person does: double-click, Return, Command-O.
TEST_F(SessionPeerTest, FoldersOpenAndFilesDownloadToTheDesktop)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/docs/notes.txt"), "line one\nline two\n");
    // The 70000 bytes of 0x01 let the later comparison catch any truncated or altered transfer.
    writeFile(account.localFolder + QStringLiteral("/docs/deep/x.bin"), QByteArray(70000, '\x01'));
    // The explicit length of 5 keeps the leading NUL, which a plain C string would stop at; the CR
    // LF pair would change under any line-end conversion.
    writeFile(account.localFolder + QStringLiteral("/photo.bin"), QByteArray("\x00\x01\r\n\x02", 5));

    SessionWin *session = newSession();
    start(session, account, QString());
    ASSERT_TRUE(listed(session, QStringLiteral("/")));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_EQ(rowNames(session), (QStringList { "docs", "photo.bin" }));

    selectRow(session, rowOf(session, QStringLiteral("docs")));
    // A double-click on a folder row changes into that folder and lists it rather than downloading
    // it.
    session->FileList_DoubleClick();
    ASSERT_TRUE(listed(session, QStringLiteral("/docs")));
    // The window title is the host followed by the current remote path.
    EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1/docs"));
    EXPECT_EQ(rowNames(session), (QStringList { "deep", "notes.txt" }));

    selectRow(session, rowOf(session, QStringLiteral("notes.txt")));
    // Return on one selected file downloads it. The wait needs the file on disk and an idle socket
    // together, because the file can exist before its bytes are all written.
    press(session->FileList, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(desktopFile("notes.txt")) && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(readFile(desktopFile("notes.txt")), QByteArray("line one\nline two\n"));
    // Downloading does not change the remote working folder.
    EXPECT_EQ(session->session()->path(), QStringLiteral("/docs"));

    // Return with two rows selected opens nothing.
    session->FileList->selectAll();
    // With both rows selected, Return must start nothing, so the socket is checked straight after
    // the press.
    press(session->FileList, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(session->session()->socket()->IsIdle());

    selectRow(session, rowOf(session, QStringLiteral("deep")));
    // The keypad's Enter key arrives as Key_Enter with KeypadModifier and is expected to act like
    // Return.
    press(session->FileList, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    ASSERT_TRUE(listed(session, QStringLiteral("/docs/deep")));
    // Row 0 is x.bin, the only entry in /docs/deep.
    selectRow(session, 0);
    // On macOS Qt reports the Command key as ControlModifier, so this stands for Command-O.
    press(session->FileList, Qt::Key_O, Qt::ControlModifier, QStringLiteral("o"));
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(desktopFile("x.bin")) && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(readFile(desktopFile("x.bin")), QByteArray(70000, '\x01'));

    // GoBack climbs one level to /docs, and GoRoot then lists /.
    session->remote_GoBack();
    ASSERT_TRUE(listed(session, QStringLiteral("/docs")));
    session->remote_GoRoot();
    ASSERT_TRUE(listed(session, QStringLiteral("/")));
    selectRow(session, rowOf(session, QStringLiteral("photo.bin")));
    session->FileList_DoubleClick();
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(desktopFile("photo.bin")) && session->session()->socket()->IsIdle(); }));
    // Binary by its name: the bytes arrive untouched.
    EXPECT_EQ(readFile(desktopFile("photo.bin")), QByteArray("\x00\x01\r\n\x02", 5));
    // The notification strip reports the end of the last transfer.
    EXPECT_EQ(session->NotificationControls->notificationtext->text(), QStringLiteral("All Done."));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A fresh account often has no Desktop folder: opening a file makes it, as the file manager would.
TEST_F(SessionPeerTest, OpeningAFileMakesAMissingDesktop)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/img_1.jpg"), QByteArray(3000, 'j'));
    // The home Desktop folder is removed so that the download has to create it again.
    const QString desktop = QDir::home().filePath(QStringLiteral("Desktop"));
    // removeRecursively also returns true when the folder is already absent, so the assert holds
    // either way.
    ASSERT_TRUE(QDir(desktop).removeRecursively());

    SessionWin *session = newSession();
    start(session, account, QString());
    ASSERT_TRUE(listed(session, QStringLiteral("/")));
    selectRow(session, rowOf(session, QStringLiteral("img_1.jpg")));
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    EXPECT_TRUE(errorSheets(session).isEmpty());
    EXPECT_EQ(readFile(desktop + QStringLiteral("/img_1.jpg")), QByteArray(3000, 'j'));
}

TEST_F(SessionPeerTest, AWrongPasswordShowsTheLoginFailureWithTheServersReply)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    PeerAccount account = server.account();
    // Only the password changes, so the server rejects the login with its 530 reply.
    account.password = QStringLiteral("wrong");
    SessionWin *session = newSession();
    start(session, account, QString());
    ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
    const ErrorWin *sheet = errorSheets(session).first();
    EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Login Failure"));
    EXPECT_TRUE(sheet->MessageField->text().startsWith(QStringLiteral("530 ")))
        << sheet->MessageField->text().toStdString();
    // The sheet carries the reply's three-digit code apart from its text.
    EXPECT_EQ(sheet->ErrorCode, QStringLiteral("530"));
    EXPECT_FALSE(session->session()->isConnected());
    // A failed login leaves the list with no rows.
    EXPECT_EQ(session->FileList->listModel()->rowCount(), 0);
}

// "SFTP" chosen for servers without TLS: the sheet says first that the server refused to secure the connection,
// not that the login was wrong (vsftpd answers AUTH TLS with a 530), and holds the server's own reply.
TEST_F(SessionPeerTest, AServerWithoutTlsShowsThatItRefusedToSecureTheConnection)
{
    PyftpdlibServer pyftpdlib;
    ASSERT_TRUE(pyftpdlib.start({})) << pyftpdlib.errorText().toStdString();
    VsftpdServer vsftpd;
    ASSERT_TRUE(vsftpd.start(VsftpdServer::Security::Plain)) << vsftpd.errorText().toStdString();
    // Each case pairs a server with the exact reply it gives to AUTH TLS, which the sheet's
    // message must end with.
    const struct
    {
        const char *name;
        PeerAccount account;
        QString reply;
    } cases[] = {
        { "pyftpdlib", pyftpdlib.account(), QStringLiteral("500 Command \"AUTH\" not understood.") },
        { "vsftpd", vsftpd.account(), QStringLiteral("530 Please login with USER and PASS.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PeerAccount account = c.account;
        // Marking the account secure makes the session send AUTH TLS before it logs in.
        account.secure = true;
        SessionWin *session = newSession();
        start(session, account, QString());
        ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
        const QString message = errorSheets(session).first()->MessageField->text();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The server refused to secure the connection (AUTH TLS)")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(c.reply)) << message.toStdString();
        EXPECT_FALSE(session->session()->isConnected());
        EXPECT_EQ(session->FileList->listModel()->rowCount(), 0);
    }
    // Each server received AUTH TLS and nothing after it, so no USER or PASS follows a refused
    // upgrade.
    EXPECT_EQ(pyftpdlib.receivedCommands(), QStringList { QStringLiteral("AUTH TLS") });
    EXPECT_EQ(vsftpd.receivedCommands(), QStringList { QStringLiteral("AUTH TLS") });
}

// vsftpd with its strict TLS defaults: the secure login, a listing and a download over protected data.
TEST_F(SessionPeerTest, ASecureSessionListsAndDownloadsFromVsftpd)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls12)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/report.txt"), "secure\n");
    account.handOver(account.localFolder + QStringLiteral("/report.txt"));

    SessionWin *session = newSession();
    start(session, account, account.remoteFolder);
    // The connection's type string is "SFTP", while the socket itself reports a secured
    // connection.
    EXPECT_EQ(session->session()->connection().type, QStringLiteral("SFTP"));
    EXPECT_EQ(session->session()->socket()->ConnectionType(), ftpkit::FTPSocket::SecuredConnection);
    // On failure, the first error sheet's text is streamed into the assertion message.
    ASSERT_TRUE(listed(session, account.remoteFolder)) << firstErrorText(session);
    EXPECT_EQ(rowNames(session), QStringList { "report.txt" });
    selectRow(session, 0);
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor(
        [&] { return QFileInfo::exists(desktopFile("report.txt")) && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(readFile(desktopFile("report.txt")), QByteArray("secure\n"));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Two windows on two servers at once, one plain and one secure, each with its own rows and folder.
TEST_F(SessionPeerTest, TwoSessionsOnTwoServersWorkSideBySide)
{
    ASSERT_TRUE(TestCa::trusted());
    PyftpdlibServer plain;
    ASSERT_TRUE(plain.start({})) << plain.errorText().toStdString();
    VsftpdServer secure;
    ASSERT_TRUE(secure.start(VsftpdServer::Security::Tls13)) << secure.errorText().toStdString();
    writeFile(plain.account().localFolder + QStringLiteral("/pub/one.txt"), "1");
    writeFile(secure.account().localFolder + QStringLiteral("/two.txt"), "2");
    secure.account().handOver(secure.account().localFolder + QStringLiteral("/two.txt"));

    // Both windows are created before either starts, so their logins and listings overlap.
    SessionWin *a = newSession();
    SessionWin *b = newSession();
    start(a, plain.account(), QStringLiteral("/pub"));
    start(b, secure.account(), secure.account().remoteFolder);
    ASSERT_TRUE(listed(a, QStringLiteral("/pub")));
    ASSERT_TRUE(listed(b, secure.account().remoteFolder));
    EXPECT_EQ(rowNames(a), QStringList { "one.txt" });
    EXPECT_EQ(rowNames(b), QStringList { "two.txt" });

    a->remote_GoBack();
    // A refresh on b runs while a moves up; each window must keep its own folder and rows.
    b->remote_RefreshList();
    ASSERT_TRUE(listed(a, QStringLiteral("/")));
    ASSERT_TRUE(listed(b, secure.account().remoteFolder));
    EXPECT_EQ(rowNames(a), QStringList { "pub" });
    EXPECT_EQ(rowNames(b), QStringList { "two.txt" });
    EXPECT_TRUE(errorSheets(a).isEmpty());
    EXPECT_TRUE(errorSheets(b).isEmpty());
}

// Cancel on the progress sheet during a secure download: the transfer stops, the session stays connected, and
// no partial file is left on the Desktop.
TEST_F(SessionPeerTest, CancelStopsASecureDownload)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls13)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    // At 64 MiB the file is large enough that the transfer is still running when the progress bar
    // first moves.
    writeFile(account.localFolder + QStringLiteral("/big.bin"), QByteArray(64 * 1024 * 1024, 'b'));
    account.handOver(account.localFolder + QStringLiteral("/big.bin"));

    SessionWin *session = newSession();
    start(session, account, account.remoteFolder);
    ASSERT_TRUE(listed(session, account.remoteFolder));
    selectRow(session, 0);
    session->FileList_DoubleClick();
    // The wait needs the progress sheet to exist and its bar to show bytes received before the
    // cancel is clicked.
    ASSERT_TRUE(
        waitFor([&] { return session->progressSheet() && session->progressSheet()->TransferBar->value() > 0; }));
    session->progressSheet()->AbortButton->click();
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    // After the abort the progress sheet is hidden but still exists, so the pointer can be used.
    EXPECT_TRUE(session->progressSheet()->isHidden());
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_TRUE(errorSheets(session).isEmpty());
    // The partial file goes off the click's path, on a worker thread: soon, not necessarily by now.
    const auto left = [] {
        // Hidden entries are listed too, so a partial download under a dotted temporary name would
        // still count.
        return QDir(platform::Folders::desktop()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    EXPECT_TRUE(waitFor([&] { return left().isEmpty(); })) << left().join(QLatin1Char(' ')).toStdString();

    // The connection goes on: the folder lists again.
    session->remote_RefreshList();
    ASSERT_TRUE(waitFor(
        [&] { return session->session()->socket()->IsIdle() && rowNames(session) == QStringList { "big.bin" }; }));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

} // namespace
