#include "SessionFixture.h"
#include "dialogs/ProgressWin.h"
#include "platform/AppVersion.h"
#include "platform/Folders.h"
#include "platform/ShownName.h"
#include "session/ColumnWidths.h"
#include "session/Operation.h"
#include "session/ProgressStrip.h"
#include "session/SessionToolbar.h"
#include "session/StripCanvas.h"
#include "session/ToolbarSettingControls.h"
#include "shell/App.h"
#include "shell/AppImages.h"
#include "support/FileBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

const QByteArray RootListing = ScriptedFtpServer::listingLine("pub", 4096, true)
    + ScriptedFtpServer::listingLine("readme.txt", 120) + ScriptedFtpServer::listingLine(".profile", 10);

// Every PASV gets a data listener, every LIST the listing.
void serveListings(ScriptedFtpServer &server, const QByteArray &listing)
{
    server.answer("CWD *", "250 Folder changed.");
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    server.answer("LIST*", [listing](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes.");
        s.sendData(listing, [&s] { s.reply("226 Done."); });
    });
}

// Every folder gets its own listing from `listings`, by the path of the last CWD; `listed` counts the listings.
void serveFolders(ScriptedFtpServer &server, const QHash<QByteArray, QByteArray> &listings, int &listed)
{
    auto folder = std::make_shared<QByteArray>("/");
    server.answer("CWD *", [folder](ScriptedFtpServer &s, const QByteArray &command) {
        *folder = command.mid(4);
        s.reply("250 Folder changed.");
    });
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    server.answer("LIST*", [&listings, &listed, folder](ScriptedFtpServer &s, const QByteArray &) {
        ++listed;
        s.reply("150 Here it comes.");
        s.sendData(listings.value(*folder), [&s] { s.reply("226 Done."); });
    });
}

// A server that logs anyone in and lists `listing` for every folder.
bool startListing(ScriptedFtpServer &server, const QByteArray &listing = RootListing)
{
    if (!server.start())
        return false;
    server.scriptLogin();
    serveListings(server, listing);
    return true;
}

class SessionWinTest : public SessionFixture
{
protected:
    // A session logged in to a scripted server and showing its first listing.
    SessionWin *loggedIn(ScriptedFtpServer &server, const QString &path = QString())
    {
        SessionWin *session = newSession();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, path);
        EXPECT_TRUE(waitFor([&] {
            return session->session()->isConnected() && session->session()->socket()->IsIdle()
                && session->FileList->listModel()->rowCount() > 0;
        }));
        return session;
    }

    QString stripText(SessionWin *session) const { return session->NotificationControls->notificationtext->text(); }
};

TEST_F(SessionWinTest, ANewWindowIsIdleAndUnconnected)
{
    SessionWin *session = newSession();
    EXPECT_EQ(session->MyWindowID, 0);
    EXPECT_EQ(session->MyConnectWindowID, 0);
    EXPECT_FALSE(session->session()->isConnected());
    EXPECT_TRUE(session->session()->path().isEmpty());
    EXPECT_TRUE(session->session()->connection().hostname.isEmpty());
    EXPECT_EQ(DataPaths::BackupsLocation, QStringLiteral(":Tarvel Quenby Data:Backups:"));
    EXPECT_TRUE(session->isVisible());
    EXPECT_EQ(session->centralWidget()->size(), QSize(550, 300));
    QString title = QStringLiteral("Tarvel Quenby ") + platform::AppVersion::ShortVersion();
    if (platform::AppVersion::StageCode() == 2)
        title += QStringLiteral(" (Beta)");
    EXPECT_EQ(session->windowTitle(), title);

    EXPECT_EQ(session->NotificationControls->notificationtext->text(), QStringLiteral("All Done."));
    EXPECT_EQ(
        session->NotificationControls->IconCanvas->backdrop().cacheKey(), AppImages::progressicongray().cacheKey());
    EXPECT_TRUE(session->NotificationControls->TransferBar->isHidden());
    EXPECT_EQ(int(session->session()->backups().size()), 0);

    // The toolbar-setting controls are there but out of reach.
    for (QWidget *hidden : std::initializer_list<QWidget *> { session->ToolbarSettings->CheckBox1,
             session->ToolbarSettings->CheckBox2, session->ToolbarSettings->CheckBox3,
             session->ToolbarSettings->PopupMenu1, session->ToolbarSettings->PopupMenu2,
             session->ToolbarSettings->StaticText1, session->ToolbarSettings->StaticText2 }) {
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(session->ToolbarSettings->CheckBox1->isChecked());
    EXPECT_EQ(session->ToolbarSettings->CheckBox1->text(), QStringLiteral("Toolbar Visible"));
    EXPECT_EQ(session->ToolbarSettings->PopupMenu2->count(), 4);
    EXPECT_EQ(session->ToolbarSettings->PopupMenu1->itemData(2).toInt(), 2);
}

// The designed 550 x 300 is the content below the toolbar, as a Mac window's toolbar lies outside its
// content: the list has the whole of it (less the strip when shown), and so do remembered sizes.
TEST_F(SessionWinTest, TheDesignedSizeIsTheContentBelowTheToolbar)
{
    for (const bool strip : { false, true }) {
        controller->prefs_ServerNotifications = strip ? QStringLiteral("ServerNotifications:Self") : QString();
        SessionWin *session = newSession();
        EXPECT_EQ(session->FileList->geometry(), strip ? QRect(0, 40, 550, 260) : QRect(0, 0, 550, 300));
        EXPECT_EQ(session->height(), 300 + session->mToolbar->height());
        EXPECT_EQ(session->width(), 550);
        session->close();
    }

    controller->prefs_ServerNotifications.clear();
    controller->sessionwinwidth = QStringLiteral("700");
    controller->sessionwinheight = QStringLiteral("400");
    SessionWin *restored = newSession();
    EXPECT_EQ(restored->FileList->geometry(), QRect(0, 0, 700, 400));

    // The user makes the window taller by 50: the content, and what is remembered, grow by 50.
    restored->resize(restored->width(), restored->height() + 50);
    EXPECT_EQ(restored->FileList->height(), 450);
    EXPECT_EQ(controller->sessionwinheight, QStringLiteral("450"));
    EXPECT_EQ(controller->sessionwinwidth, QStringLiteral("700"));

    // The content ranges from 500 x 265 to 2500 x 2500.
    restored->resize(100, 100);
    EXPECT_EQ(restored->centralWidget()->size(), QSize(500, 265));
    restored->resize(4000, 4000);
    EXPECT_EQ(restored->centralWidget()->size(), QSize(2500, 2500));
}

TEST_F(SessionWinTest, TheInitialPathDecidesTheFirstListing)
{
    struct Case
    {
        QString path;
        QByteArray list;
        QString title;
    };
    for (const Case &c : { Case { QStringLiteral("/pub"), "LIST", QStringLiteral("127.0.0.1/pub") },
             Case { QString(), "LIST -a", QStringLiteral("127.0.0.1/") } }) {
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.scriptLogin();
        serveListings(server, RootListing);
        SessionWin *session = newSession();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, c.path);
        EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1/") + c.path);
        EXPECT_EQ(session->session()->connection().port, QString::number(server.port()));
        EXPECT_EQ(session->session()->connection().type, QStringLiteral("FTP"));
        ASSERT_TRUE(waitFor([&] { return session->FileList->listModel()->rowCount() == 2; }));
        EXPECT_TRUE(server.commands().contains(c.list)) << c.list.constData();
        EXPECT_TRUE(session->session()->isConnected());
        EXPECT_EQ(session->windowTitle(), c.title);
        EXPECT_EQ(session->session()->path(), c.path.isEmpty() ? QStringLiteral("/") : c.path);
        // Names beginning with "." are never shown.
        EXPECT_EQ(rowNames(session), (QStringList { "pub", "readme.txt" }));
        EXPECT_EQ(session->FileList->listModel()->pathOf(1),
            session->session()->path() == QStringLiteral("/") ? QStringLiteral("/readme.txt")
                                                              : QStringLiteral("/pub/readme.txt"));
    }
}

// Blanks typed around a host name are no part of it: the login goes to the host itself.
TEST_F(SessionWinTest, BlanksAroundTheHostNameAreNoPartOfIt)
{
    for (const QString &typed :
        { QStringLiteral(" 127.0.0.1"), QStringLiteral("127.0.0.1  "), QStringLiteral("\t127.0.0.1 ") }) {
        ScriptedFtpServer server;
        ASSERT_TRUE(startListing(server));
        SessionWin *session = newSession();
        session->Start(typed, server.port(), QStringLiteral("u"), QStringLiteral("p"), false, QStringLiteral("/pub"));
        EXPECT_EQ(session->session()->connection().hostname, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1//pub"));
        ASSERT_TRUE(waitFor([&] { return session->FileList->listModel()->rowCount() == 2; })) << typed.toStdString();
        EXPECT_TRUE(errorSheets(session).isEmpty());
        session->close();
    }
}

// Rows always carry their true absolute paths, whatever the server says of its working folder.
TEST_F(SessionWinTest, TheListedFolderIsAlwaysAbsolute)
{
    struct Case
    {
        const char *what;
        QByteArray pwdReply;
        QString initialPath;
        QString folder;
    };
    const Case cases[] = {
        { "a relative initial path", "257 \"/home/u\" is the current folder.", QStringLiteral("pub"),
            QStringLiteral("/home/u/pub") },
        { "no working folder named", "550 Not telling.", QString(), QStringLiteral("/") },
        { "the login folder", "257 \"/home/u\" is the current folder.", QString(), QStringLiteral("/home/u") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.expect("USER *", "331 Password required.");
        server.expect("PASS *", "230 Logged in.");
        server.answer("PWD", c.pwdReply);
        server.answer("TYPE *", "200 Type set.");
        serveListings(server, ScriptedFtpServer::listingLine("caf\xc3\xa9.txt", 3));
        SessionWin *session = newSession();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, c.initialPath);
        ASSERT_TRUE(waitFor(
            [&] { return session->FileList->listModel()->rowCount() == 1 && session->session()->socket()->IsIdle(); }));
        EXPECT_EQ(session->session()->path(), c.folder);
        const ftpkit::FTPListItem &item = session->FileList->listModel()->item(0);
        EXPECT_EQ(item.Name, QStringLiteral("caf\u00e9.txt"));
        EXPECT_EQ(session->FileList->listModel()->pathOf(0),
            (c.folder == QStringLiteral("/") ? QString() : c.folder) + QStringLiteral("/caf\u00e9.txt"));
        if (c.folder != QStringLiteral("/home/u")) {
            EXPECT_TRUE(server.commands().contains("CWD " + c.folder.toUtf8()));
        }
        session->close();
    }
}

TEST_F(SessionWinTest, ARefusedLoginShowsTheServersReply)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.expect("USER *", "331 Password required.");
    server.expect("PASS *", "530 Login <b>incorrect</b>.");
    SessionWin *session = newSession();
    session->MyConnectWindowID = 7;
    session->Start(
        QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("bad"), false, QString());
    ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
    ErrorWin *sheet = errorSheets(session).first();
    EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Login Failure"));
    EXPECT_EQ(sheet->MessageField->text(), QStringLiteral("530 Login <b>incorrect</b>."));
    EXPECT_EQ(sheet->MessageField->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->ErrorCode, QStringLiteral("530"));
    EXPECT_EQ(sheet->MyConnectWindowID, 7);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), session->windowTitle());
    EXPECT_FALSE(session->session()->isConnected());
}

// A fault while the folder is listed again: the sheet, the state after it, and the rows kept.
TEST_F(SessionWinTest, ConnectionFailuresShowTheirSheetsWithTheExactTexts)
{
    struct Case
    {
        const char *what;
        std::function<void(ScriptedFtpServer &)> fault;
        QString title;
        QString message;
    };
    const Case cases[] = {
        { "421",
            [](ScriptedFtpServer &s) {
                s.reply("421 Service closing.");
                s.dropControl();
            },
            QStringLiteral("Connection Lost"), QStringLiteral("A TCP Error 102 was encountered.") },
        { "silence", [](ScriptedFtpServer &) {}, QStringLiteral("Connection closed"),
            QStringLiteral("The server exceeded the 1 second timeout.") },
        { "drop", [](ScriptedFtpServer &s) { s.dropControl(); }, QStringLiteral("Connection Lost"), QString() },
        // A reply beyond the reader's limits is no FTP: the user is told so, the kit's number kept.
        { "a reply line of 20000 bytes", [](ScriptedFtpServer &s) { s.reply("227 " + QByteArray(20000, 'x')); },
            QStringLiteral("Connection Lost"),
            QStringLiteral("The server sent a reply that is not valid FTP (TCP Error 71).") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.scriptLogin();
        server.answer("CWD *", "250 Folder changed.");
        server.expect("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.expect("LIST*", [](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Here it comes.");
            s.sendData(RootListing, [&s] { s.reply("226 Done."); });
        });
        server.expect("PASV", [fault = c.fault](ScriptedFtpServer &s, const QByteArray &) { fault(s); });
        SessionWin *session = loggedIn(server);
        session->session()->socket()->setTimeoutInterval(std::chrono::milliseconds(300));
        session->remote_RefreshList();
        ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
        const ErrorWin *sheet = errorSheets(session).first();
        EXPECT_EQ(sheet->TitleField->text(), c.title);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^A TCP Error -?\\d+ was encountered\\.$"))
                            .match(sheet->MessageField->text())
                            .hasMatch())
                << sheet->MessageField->text().toStdString();
        } else {
            EXPECT_EQ(sheet->MessageField->text(), c.message);
        }
        EXPECT_TRUE(sheet->ErrorCode.isEmpty());
        EXPECT_FALSE(session->session()->isConnected());
        EXPECT_FALSE(session->session()->isRunningOperation());
        EXPECT_EQ(rowNames(session), (QStringList { "pub", "readme.txt" }));
        EXPECT_EQ(session->session()->path(), QStringLiteral("/"));
    }
}

TEST_F(SessionWinTest, TheTimeOutSheetNamesTheSocketsThirtySeconds)
{
    SessionWin *session = newSession();
    emit session->session()->socket()->TimedOut(QString(), {});
    emit session->session()->socket()->TCPError(7);
    const QList<ErrorWin *> sheets = errorSheets(session);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]->MessageField->text(), QStringLiteral("The server exceeded the 30 second timeout."));
    EXPECT_EQ(sheets[1]->MessageField->text(), QStringLiteral("A TCP Error 7 was encountered."));
}

TEST_F(SessionWinTest, ARefusedRenegotiationIsNamedOnTheConnectionLostSheet)
{
    SessionWin *session = newSession();
    emit session->session()->socket()->TCPError(ftpkit::FTPSocket::RenegotiationRefused);
    const QList<ErrorWin *> sheets = errorSheets(session);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->TitleField->text(), QStringLiteral("Connection Lost"));
    EXPECT_EQ(sheets[0]->MessageField->text(),
        QStringLiteral("The server asked to renegotiate the secure connection, which could bring another certificate, "
                       "so the connection was closed (TCP Error 103)."));
}

TEST_F(SessionWinTest, ARefusedListingKeepsTheRowsAndMakesANewProgressSheetNextTime)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = loggedIn(server);
    QPointer<ProgressWin> first = session->progressSheet();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isHidden());

    server.expect("CWD /missing", "550 No such folder.");
    session->session()->socket()->ListFiles(QStringLiteral("/missing"), false);
    ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
    const ErrorWin *sheet = errorSheets(session).first();
    EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Protocol Error"));
    EXPECT_EQ(sheet->MessageField->text(), QStringLiteral("550 No such folder."));
    EXPECT_EQ(sheet->ErrorCode, QStringLiteral("550"));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_EQ(session->session()->path(), QStringLiteral("/"));
    EXPECT_EQ(rowNames(session), (QStringList { "pub", "readme.txt" }));
    EXPECT_EQ(session->progressSheet(), nullptr);
    EXPECT_TRUE(waitFor([&] { return first.isNull(); }));

    session->remote_RefreshList();
    ASSERT_NE(session->progressSheet(), nullptr);
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
}

// An initial folder the server refuses: the window lists the folder the login left the session in and says
// that the one asked for could not be opened, so its title, its rows and the folder its commands act on are
// one; when that folder cannot be listed either, the window names no folder and no command acts on one.
TEST_F(SessionWinTest, ARefusedInitialFolderShowsTheLoginFolderInstead)
{
    for (const bool loginFolderListed : { true, false }) {
        SCOPED_TRACE(loginFolderListed ? "the login folder listed" : "nothing listed");
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.answer("PWD", "257 \"/home/u\" is the current folder.");
        server.scriptLogin();
        server.expect("CWD /nonexistent", "550 Failed to change directory.");
        if (loginFolderListed) {
            serveListings(server, RootListing);
        } else {
            server.answer("CWD *", "250 Folder changed.");
            server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
            server.answer("LIST*", "550 Cannot list.");
        }
        SessionWin *session = newSession();
        session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false,
            QStringLiteral("/nonexistent"));
        ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
        const ErrorWin *sheet = errorSheets(session).first();
        EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Protocol Error"));
        EXPECT_EQ(sheet->MessageField->text(),
            QStringLiteral("The folder /nonexistent could not be opened, so the window shows /home/u.\n"
                           "550 Failed to change directory."));
        EXPECT_EQ(sheet->ErrorCode, QStringLiteral("550"));
        ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
        session->ToolbarUpdater_Action();
        if (loginFolderListed) {
            ASSERT_TRUE(waitFor([&] { return session->session()->path() == QStringLiteral("/home/u"); }));
            EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1/home/u"));
            EXPECT_EQ(rowNames(session), (QStringList { "pub", "readme.txt" }));
            EXPECT_TRUE(session->commands.upload->isEnabled());
            EXPECT_TRUE(session->commands.newFolder->isEnabled());
        } else {
            QTest::qWait(50);
            EXPECT_EQ(errorSheets(session).size(), 2) << "the login folder's own refusal is said too";
            EXPECT_EQ(session->session()->path(), QString());
            EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1"));
            EXPECT_TRUE(rowNames(session).isEmpty());
            EXPECT_FALSE(session->commands.upload->isEnabled());
            EXPECT_FALSE(session->commands.newFolder->isEnabled());
            EXPECT_FALSE(session->commands.restore->isEnabled());
            EXPECT_TRUE(session->commands.refresh->isEnabled());
        }
        EXPECT_TRUE(session->session()->isConnected());
        session->close();
    }
}

// The login folder's own listing refused, with no other folder asked for (none, or the login folder itself):
// said once, as any folder the server refuses, and not listed again.
TEST_F(SessionWinTest, ARefusedLoginFolderIsToldOnceAndListedOnce)
{
    for (const QString &initial : { QString(), QStringLiteral("/home/u"), QStringLiteral("/home/u/") }) {
        SCOPED_TRACE(initial.toStdString());
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.answer("PWD", "257 \"/home/u\" is the current folder.");
        server.scriptLogin();
        server.answer("CWD *", "250 Folder changed.");
        server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.answer("LIST*", "550 Cannot list.");
        SessionWin *session = newSession();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, initial);
        ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty() && session->session()->socket()->IsIdle(); }));
        // A second listing would come at once, from the refusal's own handler.
        const auto lists = [&] {
            const QList<QByteArray> commands = server.commands();
            return std::count_if(
                commands.cbegin(), commands.cend(), [](const QByteArray &c) { return c.startsWith("LIST"); });
        };
        EXPECT_FALSE(waitFor([&] { return lists() > 1 || errorSheets(session).size() > 1; }, 500));
        EXPECT_EQ(lists(), 1);
        ASSERT_EQ(errorSheets(session).size(), 1);
        EXPECT_EQ(errorSheets(session).first()->MessageField->text(), QStringLiteral("550 Cannot list."));
        // No folder shown, none named.
        EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(session->session()->isConnected());
        session->close();
    }
}

// A bookmark's initial folder can be as long as the connect window's field holds. A title is a line, and so is
// a name in a message: both show the folder's ends around an ellipsis, and the folder asked for is the whole one.
TEST_F(SessionWinTest, ALongInitialFolderShowsItsEndsInTheTitleAndTheMessage)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.answer("PWD", "257 \"/home/u\" is the current folder.");
    server.scriptLogin();
    const QString folder = QStringLiteral("/deep") + QString(32767 - 9, QLatin1Char('f')) + QStringLiteral("/end");
    server.expect("CWD " + folder.toUtf8(), "550 Failed to change directory.");
    serveListings(server, RootListing);
    SessionWin *session = newSession();
    session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, folder);
    const QChar ellipsis(0x2026);
    const QString title = session->windowTitle();
    EXPECT_LE(title.size(), platform::MessageNameLength);
    EXPECT_TRUE(title.startsWith(QStringLiteral("127.0.0.1//deepfff")) && title.endsWith(QStringLiteral("fff/end"))
        && title.contains(ellipsis))
        << title.left(200).toStdString();

    ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty(); }));
    EXPECT_TRUE(server.unexpected().isEmpty()) << "the whole folder asked for";
    const QString message = errorSheets(session).first()->MessageField->text();
    const QString line = message.section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("The folder /deepfff")) && line.contains(QStringLiteral("fff/end could"))
        && line.contains(ellipsis) && line.endsWith(QStringLiteral("so the window shows /home/u.")))
        << line.left(300).toStdString();
    EXPECT_LE(line.size(), 2 * platform::MessageNameLength);
    ASSERT_TRUE(waitFor([&] { return session->session()->path() == QStringLiteral("/home/u"); }));
    EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1/home/u"));
}

TEST_F(SessionWinTest, TheSheetShowsProgressUnlessTheStripIsChosen)
{
    for (const QString &setting :
        { QString(), QStringLiteral("ServerNotifications:Window"), QStringLiteral("serverNotifications:SELF") }) {
        SCOPED_TRACE(setting.toStdString());
        const bool strip = setting.endsWith(QStringLiteral("SELF"));
        controller->prefs_ServerNotifications = setting;
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.scriptLogin();
        serveListings(server, RootListing);
        SessionWin *session = newSession();
        EXPECT_EQ(session->NotificationControls->isHidden(), !strip);
        EXPECT_EQ(session->FileList->y(), strip ? 40 : 0);
        EXPECT_EQ(session->FileList->height(), session->centralWidget()->height() - (strip ? 40 : 0));
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
        if (strip) {
            EXPECT_EQ(session->progressSheet(), nullptr);
            EXPECT_EQ(session->NotificationControls->CurrentTask, QStringLiteral("Logging In..."));
            EXPECT_EQ(
                session->NotificationControls->IconCanvas->backdrop().cacheKey(), AppImages::progressicon().cacheKey());
        } else {
            ASSERT_NE(session->progressSheet(), nullptr);
            EXPECT_TRUE(session->progressSheet()->isVisible());
            EXPECT_EQ(session->progressSheet()->TaskField->text(), QStringLiteral("Logging In..."));
        }
        ASSERT_TRUE(waitFor(
            [&] { return session->FileList->listModel()->rowCount() == 2 && session->session()->socket()->IsIdle(); }));
        if (strip)
            EXPECT_EQ(session->progressSheet(), nullptr);
        else
            EXPECT_TRUE(session->progressSheet()->isHidden());
        EXPECT_EQ(stripText(session), QStringLiteral("All Done."));
        EXPECT_TRUE(session->NotificationControls->TransferBar->isHidden());
        session->close();
    }
}

TEST_F(SessionWinTest, TheStripShowsTheTaskAndTheByteCounts)
{
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    SessionWin *session = newSession();

    // A step that moves no data leaves the text alone.
    emit session->session()->socket()->ProgressChange(
        QStringLiteral("Renaming Item..."), QStringLiteral("Renaming From \"a\""));
    EXPECT_EQ(stripText(session), QStringLiteral("All Done."));
    EXPECT_FALSE(session->NotificationControls->TransferBar->isHidden());
    EXPECT_EQ(session->NotificationControls->IconCanvas->backdrop().cacheKey(), AppImages::progressicon().cacheKey());

    emit session->session()->socket()->ProgressChange(
        QStringLiteral("Listing..."), QStringLiteral("Transferring List"));
    emit session->session()->socket()->TransferProgress(3072, 0, 3072);
    EXPECT_EQ(stripText(session), QStringLiteral("Listing...3K transferred"));
    EXPECT_EQ(session->NotificationControls->TransferBar->maximum(), 0);

    emit session->session()->socket()->ProgressChange(
        QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"a\""));
    emit session->session()->socket()->TransferProgress(1.5 * 1048576, 3 * 1048576, 1024);
    EXPECT_EQ(stripText(session), QStringLiteral("Downloading File...1.5MB of 3.0MB"));
    EXPECT_EQ(session->NotificationControls->TransferBar->value(), int(1.5 * 1048576));
    EXPECT_EQ(session->NotificationControls->TransferBar->maximum(), 3 * 1048576);

    // Beyond the bar's int range the counts are scaled, never wrapped.
    const double gib = 1073741824.0;
    emit session->session()->socket()->TransferProgress(3 * gib, 5 * gib, 1024);
    EXPECT_EQ(stripText(session), QStringLiteral("Downloading File...3.0GB of 5.0GB"));
    EXPECT_GT(session->NotificationControls->TransferBar->maximum(), 0);
    EXPECT_GE(session->NotificationControls->TransferBar->value(), 0);
    EXPECT_NEAR(double(session->NotificationControls->TransferBar->value())
            / session->NotificationControls->TransferBar->maximum(),
        0.6, 0.001);

    session->NotificationControls->SetLocalProgressComplete();
    EXPECT_EQ(stripText(session), QStringLiteral("All Done."));
    EXPECT_TRUE(session->NotificationControls->TransferBar->isHidden());
    EXPECT_EQ(
        session->NotificationControls->IconCanvas->backdrop().cacheKey(), AppImages::progressicongray().cacheKey());
    EXPECT_EQ(session->progressSheet(), nullptr);

    // Switching the setting moves the list at once.
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Window");
    session->SetNotificationType();
    EXPECT_TRUE(session->NotificationControls->isHidden());
    EXPECT_EQ(session->FileList->y(), 0);
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    session->SetNotificationType();
    EXPECT_EQ(session->FileList->y(), 40);
}

TEST_F(SessionWinTest, ALostConnectionLeavesTheStripIdle)
{
    // No completion event follows these two, so they must end the strip's working state themselves.
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    const std::pair<const char *, std::function<void(SessionWin *)>> failures[] = {
        { "time-out", [](SessionWin *s) { emit s->session()->socket()->TimedOut(QString(), {}); } },
        { "lost connection", [](SessionWin *s) { emit s->session()->socket()->TCPError(111); } },
    };
    for (const auto &[what, fail] : failures) {
        SCOPED_TRACE(what);
        SessionWin *session = newSession();
        emit session->session()->socket()->ProgressChange(
            QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"a\""));
        emit session->session()->socket()->TransferProgress(1024, 0, 1024);
        fail(session);
        EXPECT_EQ(stripText(session), QStringLiteral("All Done."));
        EXPECT_TRUE(session->NotificationControls->TransferBar->isHidden());
        EXPECT_EQ(
            session->NotificationControls->IconCanvas->backdrop().cacheKey(), AppImages::progressicongray().cacheKey());
    }
}

TEST_F(SessionWinTest, CancelStopsADownloadAndNothingIsListedOrWritten)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    server.answer("SIZE *", "213 5000000");
    SessionWin *session = loggedIn(server);
    server.expect("RETR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Sending.");
        // Nothing is sent; when the client gives up the data connection the transfer is over.
        s.receiveData([&s](const QByteArray &) { s.reply("426 Transfer aborted."); });
    });
    selectRow(session, rowOf(session, QStringLiteral("readme.txt")));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, QStringLiteral("o"));
    QCoreApplication::sendEvent(session->FileList, &key);
    ASSERT_TRUE(waitFor([&] {
        return server.commands().contains("RETR /readme.txt") || server.commands().contains("RETR readme.txt");
    }));
    ASSERT_NE(session->progressSheet(), nullptr);
    ASSERT_TRUE(session->progressSheet()->isVisible());
    const int commandsBefore = int(server.commands().size());

    session->progressSheet()->AbortButton->click();
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    EXPECT_TRUE(session->progressSheet()->isHidden());
    EXPECT_TRUE(errorSheets(session).isEmpty());
    EXPECT_FALSE(session->session()->isRunningOperation());
    EXPECT_TRUE(session->session()->isConnected());
    QTest::qWait(100);
    EXPECT_FALSE(server.commands().mid(commandsBefore).contains("PASV"));
    EXPECT_FALSE(QFileInfo::exists(QDir(platform::Folders::desktop()).filePath(QStringLiteral("readme.txt"))));
    EXPECT_TRUE(
        QDir(platform::Folders::desktop()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(SessionWinTest, CancelBeforeTheLoginDropsTheConnectionQuietly)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.setGreeting(QByteArray());
    SessionWin *session = newSession();
    session->Start(QStringLiteral("127.0.0.1"), server.port(), QString(), QString(), false, QString());
    ASSERT_TRUE(waitFor([&] { return server.hasClient(); }));
    ASSERT_NE(session->progressSheet(), nullptr);
    session->progressSheet()->AbortButton->click();
    EXPECT_TRUE(session->progressSheet()->isHidden());
    EXPECT_FALSE(session->session()->socket()->IsConnected());
    QTest::qWait(200);
    EXPECT_TRUE(errorSheets(session).isEmpty());
    EXPECT_FALSE(session->session()->isConnected());
}

TEST_F(SessionWinTest, ASecondLoginNeverHearsTheFirst)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = newSession();
    // A user name the kit refuses reports its failure on the next turn of the event loop...
    session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("a\r\nb"), QString(), false, QString());
    // ...by which time the user has connected again.
    session->Start(
        QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
    ASSERT_TRUE(waitFor([&] { return session->FileList->listModel()->rowCount() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errorSheets(session).isEmpty());
    EXPECT_TRUE(session->session()->isConnected());
}

TEST_F(SessionWinTest, OpeningAFolderRowListsItsPath)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = loggedIn(server);
    selectRow(session, rowOf(session, QStringLiteral("pub")));
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor([&] {
        return session->session()->path() == QStringLiteral("/pub") && session->session()->socket()->IsIdle();
    }));
    EXPECT_TRUE(server.commands().contains("CWD /pub"));
    EXPECT_EQ(server.commands().last(), QByteArray("LIST -a"));
    EXPECT_EQ(session->windowTitle(), QStringLiteral("127.0.0.1/pub"));
}

// Keys typed while the first listing is still on its way find an empty list; once it is filled, nothing is
// current and End picks the last row.
TEST_F(SessionWinTest, EndTypedWhileTheFirstListingLoadsLeavesTheFilledListToTheNextKey)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.scriptLogin();
    server.answer("CWD *", "250 Folder changed.");
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    bool listAsked = false;
    server.answer("LIST*", [&listAsked](ScriptedFtpServer &, const QByteArray &) { listAsked = true; });
    SessionWin *session = newSession();
    session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false,
        QStringLiteral("/pub"));
    ASSERT_TRUE(waitFor([&] { return listAsked; }));
    FileListView *list = session->FileList;
    session->activateWindow();
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }));
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Down);

    server.reply("150 Here it comes.");
    server.sendData(RootListing, [&server] { server.reply("226 Done."); });
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle() && list->listModel()->rowCount() == 2; }));
    ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }));
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_TRUE(list->selectedRows().isEmpty());
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->selectedRows(), QList<int> { 1 });
    EXPECT_EQ(list->listModel()->item(1).Name, QStringLiteral("readme.txt"));
}

TEST_F(SessionWinTest, HostileNamesNeverBecomeLocalPaths)
{
    const QString outside = QDir::home().filePath(QStringLiteral("stolen.txt"));
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.scriptLogin();
    serveListings(server, ScriptedFtpServer::listingLine("fine.txt", 5));
    server.answer("SIZE *", "213 5");
    server.answer("RETR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Sending.");
        s.sendData("12345", [&s] { s.reply("226 Done."); });
    });
    SessionWin *session = loggedIn(server);
    for (const QString &name :
        { QStringLiteral("../escape.txt"), outside, QStringLiteral(".."), QStringLiteral("a/b"), QString() }) {
        ftpkit::FTPListItem item;
        item.Name = name;
        item.Kind = ftpkit::ItemKind::File;
        session->TakeAction(item);
        EXPECT_TRUE(session->session()->socket()->IsIdle()) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath(QStringLiteral("escape.txt"))));
    // A sound name next to them still downloads, replacing a file of the same name once the user agrees.
    const QString fine = QDir(platform::Folders::desktop()).filePath(QStringLiteral("fine.txt"));
    QFile old(fine);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    selectRow(session, 0);
    session->FileList_DoubleClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().message.startsWith(QStringLiteral("fine.txt already exists")));
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    QFile downloaded(fine);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("12345"));
    EXPECT_EQ(QDir(platform::Folders::desktop()).entryList(QDir::Files), QStringList { "fine.txt" });
    EXPECT_EQ(stripText(session), QStringLiteral("All Done."));
    EXPECT_FALSE(server.commands().contains("LIST"));
}

// Names no command can carry (not UTF-8, or cut by a line break) are never rows: the window says which, once
// for each folder it comes to show, and again only for names it has not told of.
TEST_F(SessionWinTest, NamesLeftOutOfAListingAreToldOnceAFolder)
{
    ScriptedDialogs dialogs;
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.scriptLogin();
    QHash<QByteArray, QByteArray> listings;
    listings["/"] = ScriptedFtpServer::listingLine("pub", 0, true) + ScriptedFtpServer::listingLine("good.txt", 1)
        + ScriptedFtpServer::listingLine("caf\xe9.txt", 1) + ScriptedFtpServer::listingLine("x\rjunk.txt", 1)
        + ScriptedFtpServer::listingLine("\xe2\x80\xaegnp\xff.exe", 1) + ScriptedFtpServer::listingLine(".hid\xff", 1);
    listings["/pub"] = ScriptedFtpServer::listingLine("fine.txt", 1);
    int listed = 0;
    serveFolders(server, listings, listed);

    const QString told = QStringLiteral("\"caf\ufffd.txt\", \"x\ufffdjunk.txt\", \"<U+202E>gnp\ufffd.exe\"");
    const QString later = QStringLiteral("\"new\ufffd.txt\"");
    const struct
    {
        const char *step;
        QByteArray addedToRoot;
        QString named; // the left-out names the message gives; none: no message
    } steps[] = {
        { "the first listing", {}, told },
        { "a refresh", {}, {} },
        { "another folder", {}, {} },
        { "back again", {}, told },
        { "a refresh with a new one", ScriptedFtpServer::listingLine("new\xff.txt", 1), later },
        { "another refresh", {}, {} },
    };
    SessionWin *session = nullptr;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        listings["/"] += s.addedToRoot;
        dialogs.messages.clear();
        if (!s.named.isEmpty())
            dialogs.answerMessage(platform::MessageButton::Action);
        const QString step = QString::fromLatin1(s.step);
        const QString path = step == QLatin1String("another folder") ? QStringLiteral("/pub") : QStringLiteral("/");
        const int listingsBefore = listed;
        if (!session)
            session = loggedIn(server, QStringLiteral("/"));
        else if (step == QLatin1String("another folder"))
            session->TakeAction(session->FileList->listModel()->item(rowOf(session, QStringLiteral("pub"))));
        else if (step == QLatin1String("back again"))
            session->remote_GoBack();
        else
            session->remote_RefreshList();
        ASSERT_TRUE(waitFor([&] {
            return listed > listingsBefore && session->session()->socket()->IsIdle()
                && session->session()->path() == path;
        }));
        // The message waits for the listing's event to end.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        if (s.named.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).message.toStdString();
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1);
        const platform::MessageBox &box = dialogs.messages.first();
        EXPECT_EQ(box.parent, session);
        EXPECT_EQ(box.message, QStringLiteral("Some items of this folder cannot be shown."));
        EXPECT_TRUE(box.explanation.endsWith(s.named)) << box.explanation.toStdString();
        EXPECT_FALSE(box.explanation.contains(QStringLiteral("hid"))) << "a hidden name is never shown anyway";
    }
    EXPECT_EQ(rowNames(session), (QStringList { "pub", "good.txt" }));
}

// A folder download names every name it left out, in whichever of its folders, by its path in the folder.
TEST_F(SessionWinTest, AFolderDownloadNamesEveryNameItLeftOut)
{
    ScriptedDialogs dialogs;
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.scriptLogin();
    QHash<QByteArray, QByteArray> listings;
    listings["/"] = ScriptedFtpServer::listingLine("pub", 0, true);
    listings["/pub"]
        = ScriptedFtpServer::listingLine("top\xff.txt", 1) + ScriptedFtpServer::listingLine("deep", 0, true);
    listings["/pub/deep"] = ScriptedFtpServer::listingLine("fine.txt", 4)
        + ScriptedFtpServer::listingLine("\xe2\x80\xaegnp\xff.exe", 1) + ScriptedFtpServer::listingLine("x\ry", 1);
    int listed = 0;
    serveFolders(server, listings, listed);
    server.answer("SIZE *", "213 4");
    server.answer("RETR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Sending.");
        s.sendData("fine", [&s] { s.reply("226 Done."); });
    });
    SessionWin *session = loggedIn(server, QStringLiteral("/"));
    ASSERT_NO_FATAL_FAILURE(selectRows(session, { QStringLiteral("pub") }));
    dialogs.answerMessage(platform::MessageButton::Action);
    const QString target = QDir::home().filePath(QStringLiteral("got"));
    session->remote_DownloadSaveAs(target);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(readFile(target + QStringLiteral("/deep/fine.txt")), QByteArray("fine"));
    const platform::MessageBox &box = dialogs.messages.first();
    EXPECT_EQ(box.message, QStringLiteral("Some items were not downloaded."));
    const QString text = box.details.isEmpty() ? box.explanation : box.details;
    for (const QString &name : { QStringLiteral("\"top\ufffd.txt\""), QStringLiteral("\"deep/<U+202E>gnp\ufffd.exe\""),
             QStringLiteral("\"deep/x\ufffdy\"") })
        EXPECT_TRUE(text.contains(name)) << name.toStdString() << " in " << text.toStdString();
}

TEST_F(SessionWinTest, ToolbarButtonsWalkTheFolders)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = loggedIn(server, QStringLiteral("/pub/incoming"));
    ASSERT_EQ(session->session()->path(), QStringLiteral("/pub/incoming"));
    struct Step
    {
        QAction *button;
        QString path;
    };
    for (const Step &step : { Step { session->commands.goBack, QStringLiteral("/pub") },
             Step { session->commands.root, QStringLiteral("/") },
             Step { session->commands.refresh, QStringLiteral("/") } }) {
        const int before = int(server.commands().count("LIST"));
        // A button is pressed as the updater left it: enabled for the idle session.
        session->ToolbarUpdater->fire();
        step.button->trigger();
        ASSERT_TRUE(waitFor(
            [&] { return server.commands().count("LIST") == before + 1 && session->session()->socket()->IsIdle(); }));
        EXPECT_EQ(session->session()->path(), step.path);
    }
    // At the root there is nowhere further up to go.
    session->ToolbarUpdater->fire();
    EXPECT_FALSE(session->commands.goBack->isEnabled());
    EXPECT_FALSE(session->commands.root->isEnabled());
}

TEST_F(SessionWinTest, KeepAliveListsOnlyAConnectedIdleSessionWithTheSettingOn)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = loggedIn(server);
    SessionWin *unconnected = newSession();
    struct Case
    {
        QString setting;
        bool lists;
    };
    for (const Case &c : { Case { QString(), false }, Case { QStringLiteral("KeepConnectionsAlive:Off"), false },
             Case { QStringLiteral("keepconnectionsalive:ON"), true } }) {
        controller->prefs_KeepConnectionsAlive = c.setting;
        session->KeepAlive->fire();
        unconnected->KeepAlive->fire();
        EXPECT_EQ(session->session()->socket()->IsBusy(), c.lists) << c.setting.toStdString();
        EXPECT_FALSE(unconnected->session()->socket()->IsBusy());
        ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    }
    EXPECT_EQ(session->KeepAlive->period(), 180000);
    EXPECT_EQ(session->KeepAlive->mode(), platform::Timer::Multiple);
}

TEST_F(SessionWinTest, CommandWClosesTheSessionAndSaysGoodbye)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    server.answer("QUIT", "221 Bye.");
    QPointer<SessionWin> session = loggedIn(server);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"));
    QCoreApplication::sendEvent(session->FileList, &key);
    ASSERT_TRUE(waitFor([&] { return session.isNull(); }));
    EXPECT_TRUE(waitFor([&] { return server.commands().contains("QUIT"); }));
}

// A session that goes takes its operations with it, and none of them reports any more: not to the window
// being destroyed, whose end drops the connection under the running download.
TEST_F(SessionWinTest, AWindowClosedDuringADownloadHearsNothingOfItsEnd)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    server.answer("SIZE *", "213 5000000");
    server.answer("QUIT", "221 Bye.");
    QPointer<SessionWin> session = loggedIn(server);
    server.expect("RETR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Sending.");
        s.receiveData([&s](const QByteArray &) { s.reply("426 Transfer aborted."); });
    });
    selectRows(session, { QStringLiteral("readme.txt") });
    session->remote_DownloadSaveAs(QDir::home().filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(waitFor([&] {
        return server.commands().contains("RETR /readme.txt") || server.commands().contains("RETR readme.txt");
    })) << server.commands().join(' ').toStdString();
    QPointer<Operation> operation = session->session()->findChild<Operation *>();
    ASSERT_FALSE(operation.isNull());
    int reports = 0;
    QObject::connect(operation, &Operation::finished, [&] { ++reports; });

    session->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(session.isNull());
    EXPECT_TRUE(operation.isNull());
    EXPECT_EQ(reports, 0) << "the download reported its end after its session went";
}

// The real message boxes, which wait in loops of their own (scripted dialogs never do): a window closed from
// inside one of them takes it along, the program goes on, and the messages that were to follow never show.
TEST_F(SessionWinTest, AWindowClosedWhileItsMessageWaitsGoesQuietly)
{
    ScriptedFtpServer server;
    // A name no local file can have, and a file the server refuses: two messages at the queue's end.
    const QByteArray tooLong(300, 'n');
    ASSERT_TRUE(startListing(
        server, ScriptedFtpServer::listingLine(tooLong, 5) + ScriptedFtpServer::listingLine("refused.txt", 5)));
    server.answer("SIZE *", "213 5");
    server.answer("RETR *", "550 Not yours.");
    server.answer("QUIT", "221 Bye.");
    QPointer<SessionWin> session = loggedIn(server);
    selectRows(session, { QString::fromLatin1(tooLong), QStringLiteral("refused.txt") });

    // The first message to show closes the window from a timer, which runs in the message's own loop.
    struct Messages : QObject
    {
        QPointer<SessionWin> window;
        QStringList shown;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && event->type() == QEvent::Show) {
                shown.append(box->text());
                if (shown.size() == 1)
                    QTimer::singleShot(0, window, [w = window] { w->close(); });
            }
            return false;
        }
    } messages;
    messages.window = session;
    qApp->installEventFilter(&messages);
    const auto stopWatching = qScopeGuard([&] { qApp->removeEventFilter(&messages); });

    session->remote_DownloadSaveAs(QDir::home().filePath(QStringLiteral("x")));
    ASSERT_TRUE(waitFor([&] { return session.isNull(); })) << messages.shown.join('|').toStdString();
    // Whatever was to follow had its turn.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('|').toStdString();
    EXPECT_TRUE(messages.shown.first().startsWith(QStringLiteral("Not downloaded: \"nnn")))
        << messages.shown.first().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SessionWinTest, SizeAndColumnWidthsReachTheSettingsFile)
{
    SessionWin *session = newSession();
    session->resizeContent(QSize(720, 410));
    EXPECT_EQ(controller->sessionwinwidth, QStringLiteral("720"));
    EXPECT_EQ(controller->sessionwinheight, QStringLiteral("410"));

    session->FileList->header()->resizeSection(0, 150);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(session->FileList->viewport(), &move);
    EXPECT_EQ(controller->sessioncolumn1width, QStringLiteral("150"));
    session->FileList->header()->resizeSection(1, 61);
    session->close();
    EXPECT_EQ(controller->sessioncolumn2width, QStringLiteral("61"));

    ASSERT_TRUE(controller->write_prefs());
    StoredSettings stored;
    ASSERT_TRUE(SettingsFile::read(platform::ColonPath::resolve(DataPaths::SettingsFile), stored));
    EXPECT_EQ(stored.sessionwinwidth, QStringLiteral("720"));
    EXPECT_EQ(stored.sessionwinheight, QStringLiteral("410"));
    EXPECT_EQ(stored.sessioncolumn1width, QStringLiteral("150"));
    EXPECT_EQ(stored.sessioncolumn2width, QStringLiteral("61"));
    EXPECT_FALSE(stored.sessioncolumn3width.isEmpty());

    // The next window takes them.
    SessionWin *next = newSession();
    EXPECT_EQ(next->contentSize(), QSize(720, 410));
    EXPECT_EQ(next->FileList->actualColumnWidths().mid(0, 2), (QList<int> { 150, 61 }));
}

TEST_F(SessionWinTest, OnlyACompleteSavedSizeIsRestored)
{
    struct Case
    {
        QString height, width;
        QSize size;
    };
    for (const Case &c : { Case { "400", "700", QSize(700, 400) }, Case { "400", "", QSize(550, 300) },
             Case { "0", "700", QSize(550, 300) }, Case { "-5", "700", QSize(550, 300) },
             Case { "x", "700", QSize(550, 300) } }) {
        controller->sessionwinheight = c.height;
        controller->sessionwinwidth = c.width;
        SessionWin *session = newSession();
        EXPECT_EQ(session->contentSize(), c.size) << c.height.toStdString() << "/" << c.width.toStdString();
        session->close();
    }
}

TEST_F(SessionWinTest, SavedColumnWidthsAndTheirResetOnShrinking)
{
    controller->sessioncolumn1width = QStringLiteral("200");
    controller->sessioncolumn2width = QStringLiteral("60");
    SessionWin *session = newSession();
    EXPECT_EQ(session->FileList->columnWidthsText(), QStringLiteral("200,60,,"));
    EXPECT_EQ(session->FileList->actualColumnWidths().mid(0, 2), (QList<int> { 200, 60 }));
    session->close();

    controller->sessioncolumn1width = QStringLiteral("400");
    controller->sessioncolumn2width = QStringLiteral("200");
    controller->sessioncolumn3width = QStringLiteral("200");
    controller->sessioncolumn4width = QStringLiteral("200");
    SessionWin *wide = newSession();
    wide->resize(1200, 300);
    EXPECT_EQ(wide->FileList->columnWidthsText(), QStringLiteral("400,200,200,200"));
    wide->resize(600, 300);
    EXPECT_EQ(wide->FileList->columnWidthsText(), QString(ColumnWidths::Default));

    controller->sessioncolumn1width.clear();
    SessionWin *plain = newSession();
    EXPECT_EQ(plain->FileList->columnWidthsText(), QString(ColumnWidths::Default));
}

TEST_F(SessionWinTest, TheOpenEventReadsTheBackupRecords)
{
    const QString path = platform::ColonPath::resolve(QStringLiteral(":Tarvel Quenby Data:Backups:Backups_Definition"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n/pub\na.txt\nd1\nFile\n1K\n:Tarvel Quenby Data:Backups:d1:a.txt\nd2\n");
    file.close();
    SessionWin *session = newSession();
    ASSERT_EQ(int(session->session()->backups().size()), 1);
    EXPECT_EQ(session->session()->backups().at(0).remoteFolder, QStringLiteral("/pub"));
    EXPECT_EQ(session->session()->backups().at(0).keepUntil, QStringLiteral("d2"));
}

TEST_F(SessionWinTest, TwoSessionsOnTwoServersGoTheirOwnWays)
{
    ScriptedFtpServer first;
    ScriptedFtpServer second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    first.scriptLogin();
    second.scriptLogin();
    serveListings(first, ScriptedFtpServer::listingLine("one.txt", 1));
    second.answer("CWD *", "250 Folder changed.");
    second.expect("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    second.expect("LIST*", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes.");
        s.sendData(ScriptedFtpServer::listingLine("two.txt", 2), [&s] { s.reply("226 Done."); });
    });
    second.expect("PASV", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("421 Going away.");
        s.dropControl();
    });
    SessionWin *a = newSession();
    SessionWin *b = newSession();
    a->Start(QStringLiteral("127.0.0.1"), first.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
    b->Start(QStringLiteral("127.0.0.1"), second.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
    ASSERT_TRUE(waitFor([&] {
        return rowNames(a) == QStringList { "one.txt" } && rowNames(b) == QStringList { "two.txt" }
        && a->session()->socket()->IsIdle() && b->session()->socket()->IsIdle();
    }));

    b->remote_RefreshList();
    ASSERT_TRUE(waitFor([&] { return !errorSheets(b).isEmpty(); }));
    EXPECT_TRUE(errorSheets(a).isEmpty());
    EXPECT_FALSE(b->session()->isConnected());
    EXPECT_TRUE(a->session()->isConnected());
    const int lists = int(first.commands().count("LIST -a"));
    a->remote_RefreshList();
    ASSERT_TRUE(waitFor([&] { return first.commands().count("LIST") == 1 && a->session()->socket()->IsIdle(); }));
    EXPECT_EQ(first.commands().count("LIST -a"), lists);
    EXPECT_EQ(rowNames(a), QStringList { "one.txt" });
}

TEST_F(SessionWinTest, AHundredThousandEntryFolderFillsTheList)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server, ScriptedFtpServer::manyEntriesListing(100000)));
    SessionWin *session = newSession();
    const int widgets = int(session->FileList->findChildren<QWidget *>().size());
    session->Start(
        QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
    ASSERT_TRUE(waitFor([&] { return session->FileList->listModel()->rowCount() == 100000; }, 60000));
    QCoreApplication::processEvents();
    // Rows are drawn, not made: the list holds the same widgets as when it was empty.
    EXPECT_EQ(int(session->FileList->findChildren<QWidget *>().size()), widgets);
    EXPECT_EQ(session->FileList->listModel()->pathOf(99999), QStringLiteral("/file099999.txt"));
}

TEST_F(SessionWinTest, StartSetsSecurityPassiveModeAndEncodingForEachLogin)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.setGreeting(QByteArray());
    SessionWin *session = newSession();
    struct Case
    {
        QString passiveSetting;
        bool secure;
        bool passive;
    };
    for (const Case &c : { Case { QString(), true, true }, Case { QStringLiteral("usepassivemode:OFF"), false, false },
             Case { QStringLiteral("UsePassiveMode:On"), false, true }, Case { QStringLiteral("Off"), true, true } }) {
        controller->prefs_UsePassiveMode = c.passiveSetting;
        session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), c.secure,
            QStringLiteral("/x"));
        EXPECT_EQ(session->session()->socket()->UsePassive(), c.passive) << c.passiveSetting.toStdString();
        EXPECT_EQ(session->session()->socket()->ConnectionType(), c.secure ? 3 : 0);
        EXPECT_EQ(session->session()->connection().type, c.secure ? QStringLiteral("SFTP") : QStringLiteral("FTP"));
        EXPECT_EQ(session->session()->socket()->Encoding(), QStringConverter::Utf8);
        EXPECT_EQ(session->session()->socket()->Timeout(), 30);
        EXPECT_EQ(session->session()->connection().initialPath, QStringLiteral("/x"));
    }
}

TEST_F(SessionWinTest, ASessionClosingAfterTheControllerMakesNoNewOne)
{
    SessionWin *session = newSession();
    controller->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
    session->resize(600, 320);
    session->close();
    EXPECT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
}

TEST_F(SessionWinTest, TheHiddenToolbarSettingControlsSetTheToolbar)
{
    SessionWin *session = newSession();
    ASSERT_EQ(session->mToolbar->item(2), session->mToolbar->ToolItem2);
    EXPECT_TRUE(session->mToolbar->item(2)->isSeparator());

    session->ToolbarSettings->CheckBox1->setChecked(false);
    session->ToolbarSettings->CheckBox1_Action();
    EXPECT_TRUE(session->mToolbar->isHidden());
    session->ToolbarSettings->CheckBox1->setChecked(true);
    session->ToolbarSettings->CheckBox1_Action();
    EXPECT_FALSE(session->mToolbar->isHidden());

    session->ToolbarSettings->CheckBox2->setChecked(false);
    session->ToolbarSettings->CheckBox2_Action();
    EXPECT_FALSE(session->mToolbar->toggleViewAction()->isEnabled());

    session->ToolbarSettings->CheckBox3->setChecked(false);
    session->ToolbarSettings->CheckBox3_Action();
    EXPECT_FALSE(session->mToolbar->ToolItem2->isEnabled());

    // No row chosen: nothing changes; a row applies its tag.
    const Qt::ToolButtonStyle before = session->mToolbar->toolButtonStyle();
    session->ToolbarSettings->PopupMenu2_Change();
    EXPECT_EQ(session->mToolbar->toolButtonStyle(), before);
    session->ToolbarSettings->PopupMenu2->setCurrentIndex(
        session->ToolbarSettings->PopupMenu2->findText(QStringLiteral("Label Only")));
    session->ToolbarSettings->PopupMenu2_Change();
    EXPECT_EQ(session->mToolbar->toolButtonStyle(), Qt::ToolButtonTextOnly);
    session->ToolbarSettings->PopupMenu1->setCurrentIndex(
        session->ToolbarSettings->PopupMenu1->findText(QStringLiteral("Small")));
    session->ToolbarSettings->PopupMenu1_Change();
    EXPECT_EQ(session->mToolbar->iconSize(), QSize(24, 24));
}

} // namespace

// The window closed while an upload runs: the operation goes with the session, quietly, before the socket it
// watches (the session's children are deleted after the session itself has ended).
TEST_F(SessionWinTest, AWindowClosedDuringAnUploadTakesTheOperationAlong)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server));
    SessionWin *session = loggedIn(server);
    // The upload's data is taken and never confirmed.
    server.expect("STOR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Ready.");
        s.receiveData([](const QByteArray &) {});
    });
    const QString dropped = QDir::homePath() + QStringLiteral("/up.bin");
    writeFile(dropped, QByteArray(1000, 'u'));
    session->FileList_DropObject({ QUrl::fromLocalFile(dropped) });
    ASSERT_TRUE(waitFor([&] { return server.controlBytes().contains("STOR "); }))
        << server.controlBytes().toStdString();
    ASSERT_TRUE(session->session()->isRunningOperation());
    QPointer<Operation> operation = session->session()->findChild<Operation *>();
    ASSERT_FALSE(operation.isNull());

    QPointer<SessionWin> closed(session);
    session->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(operation.isNull());
    EXPECT_TRUE(waitFor([&] { return !server.hasClient(); }));
}
