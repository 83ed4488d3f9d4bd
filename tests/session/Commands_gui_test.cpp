#include "CommandFixture.h"
#include "dialogs/NewFolderWindow.h"
#include "platform/DragOut.h"
#include "platform/FileCodes.h"
#include "session/SessionToolbar.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <set>

// The upload, remove and link-file commands where a real server will not go: hostile names, a connection
// that goes while a question is up, sessions that may take no command.

namespace {

using platform::MessageButton;

// Answers every question the same way, after running `during` while the question is up.
class DuringQuestion : public platform::Dialogs
{
public:
    DuringQuestion(MessageButton answer, std::function<void()> during)
        : m_answer(answer)
        , m_during(std::move(during))
        , m_previous(platform::Dialogs::setInstance(this))
    { }
    ~DuringQuestion() override { platform::Dialogs::setInstance(m_previous); }

    int asked = 0;
    QStringList told; // each message and its explanation, in order

    MessageButton showMessage(const platform::MessageBox &box) override
    {
        ++asked;
        told << box.message + " " + box.explanation;
        m_during();
        return m_answer;
    }
    QString openFile(const platform::FileRequest &) override { return unexpected(); }
    QString openFolder(const platform::FileRequest &) override { return unexpected(); }
    QString saveFile(const platform::FileRequest &) override { return unexpected(); }

private:
    QString unexpected()
    {
        ADD_FAILURE() << "a file dialog where a question was expected";
        return QString();
    }

    MessageButton m_answer;
    std::function<void()> m_during;
    platform::Dialogs *m_previous;
};

// Every file and folder below a folder, links included, hidden ones too.
std::set<QString> everything(const QString &root)
{
    std::set<QString> paths;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.insert(it.next());
    return paths;
}

class CommandsTest : public CommandFixture
{
protected:
    // A scripted server that lists `listing`, sends `copy` for every RETR and agrees to every DELE.
    static bool startServer(ScriptedFtpServer &server, const QByteArray &listing)
    {
        if (!server.start())
            return false;
        server.scriptLogin();
        server.answer("CWD *", "250 Folder changed.");
        server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.answer("LIST*", [listing](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Here it comes.");
            s.sendData(listing, [&s] { s.reply("226 Done."); });
        });
        server.answer("SIZE *", "550 No size here.");
        server.answer("RETR *", [](ScriptedFtpServer &s, const QByteArray &command) {
            s.reply("150 Sending.");
            s.sendData("copy of " + command.mid(5), [&s] { s.reply("226 Done."); });
        });
        server.answer("DELE *", "250 Deleted.");
        return true;
    }

    SessionWin *loggedIn(ScriptedFtpServer &server)
    {
        SessionWin *session = newSession();
        session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false,
            QStringLiteral("/"));
        EXPECT_TRUE(
            waitFor([&] { return session->session()->isConnected() && session->session()->socket()->IsIdle(); }));
        return session;
    }

    static ftpkit::FTPListItem file(const QString &name)
    {
        ftpkit::FTPListItem item;
        item.Name = name;
        item.Kind = ftpkit::ItemKind::File;
        item.Size = 10;
        return item;
    }
};

// Whatever a server calls its items, every file a removal's backups make lies inside the operation's
// batch folder, and an item whose name cannot be a local name is kept, not removed without its copy.
TEST_F(CommandsTest, HostileRemoteNamesNeverLeaveTheBatchFolder)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("x", 1)));
    SessionWin *session = loggedIn(server);
    const QString longName = QString(251, 'n') + QStringLiteral(".bin");
    const QStringList copied { ":", "a:b", "ends in blanks  ", longName, "x" };
    const QStringList kept { "..", "a/b", "/abs", "." };
    QList<ftpkit::FTPListItem> items;
    for (const QString &name : QStringList { ":", "..", "a/b", "a:b", "/abs", "ends in blanks  ", ".", longName, "x" })
        items.append(file(name));
    session->FileList->listModel()->setListing(ftpkit::FTPListing(QStringLiteral("/"), items));
    session->FileList->selectAll();
    restoreOn(true);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
    const std::set<QString> before = everything(QDir::homePath());

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    session->remote_RemoveItem();
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle() && !dialogs.messages.isEmpty(); }));

    ASSERT_EQ(batchFolders().size(), 1);
    const QString batch = backupsFolder() + '/' + batchFolders().first();
    std::set<QString> made;
    for (const QString &path : everything(QDir::homePath())) {
        if (!before.count(path))
            made.insert(path);
    }
    std::set<QString> expected { backupsFolder() + "/Backups_Definition", batch };
    for (const QString &name : copied)
        expected.insert(batch + '/' + name);
    // Data folders made on first use are no copies.
    for (const QString &path : made) {
        if (QFileInfo(path).isDir() && batch.startsWith(path + '/'))
            expected.insert(path);
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(readFile(batch + "/a:b"), "copy of a:b");
    EXPECT_EQ(readFile(batch + "/ends in blanks  "), "copy of ends in blanks  ");

    // Only what was copied was removed and recorded; the rest was kept, each by name.
    QStringList deleted;
    for (const QByteArray &command : server.commands()) {
        if (command.startsWith("DELE "))
            deleted << QString::fromUtf8(command.mid(5));
    }
    EXPECT_EQ(deleted.size(), copied.size());
    ASSERT_EQ(records().size(), copied.size());
    for (const BackupRecord &record : records())
        EXPECT_TRUE(QFileInfo(copyOf(record)).isFile()) << record.itemName.toStdString();
    const QString explanation = dialogs.messages.first().explanation;
    for (const QString &name : kept)
        EXPECT_TRUE(
            explanation.contains('"' + name + "\" was kept: its name cannot be the name of a local backup copy."))
            << explanation.toStdString();
}

// No command writes a record, makes a batch folder or asks anything on a session that cannot take it; an
// upload, a drop above all, says why nothing went up instead of vanishing.
TEST_F(CommandsTest, NothingIsWrittenForASessionNotLoggedInOrBusy)
{
    QTemporaryDir local;
    const QString dropped = local.filePath(QStringLiteral("x"));
    writeFile(dropped, "x");
    restoreOn(true);
    ScriptedDialogs dialogs;
    for (int told = 0; told < 4; ++told)
        dialogs.answerMessage(MessageButton::Action);

    SessionWin *unconnected = newSession();
    unconnected->FileList->listModel()->setListing(ftpkit::FTPListing(QStringLiteral("/"), { file("x") }));
    unconnected->FileList->selectAll();
    unconnected->FileList_DropObject({ QUrl::fromLocalFile(dropped) });
    unconnected->remote_RemoveItemConfirm();
    unconnected->remote_RemoveItem();
    unconnected->remote_Upload();

    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("x", 1)));
    SessionWin *busy = loggedIn(server);
    ASSERT_EQ(rowNames(busy), QStringList { "x" });
    busy->FileList->selectAll();
    // A listing that never ends keeps the socket busy.
    server.answer("LIST*", "150 Here it comes, some day.");
    busy->remote_RefreshList();
    ASSERT_TRUE(busy->session()->socket()->IsBusy());
    busy->FileList_DropObject({ QUrl::fromLocalFile(dropped) });
    busy->remote_RemoveItemConfirm();
    busy->remote_RemoveItem();
    busy->remote_Upload();
    QTest::qWait(100);

    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
    QStringList told;
    for (const platform::MessageBox &box : std::as_const(dialogs.messages))
        told << box.message + " " + box.explanation;
    const QString closed = QStringLiteral("Nothing was uploaded. The connection is closed.");
    const QString busyNow
        = QStringLiteral("Nothing was uploaded. The window is busy with another task. Try again once it has ended.");
    EXPECT_EQ(told, (QStringList { closed, closed, busyNow, busyNow }));
    EXPECT_FALSE(server.commands().contains("STOR x"));
}

// While one command is under way, even while it waits for the user with the connection idle, every other
// command is refused, saying why, and nothing reaches the server: a drop, the opening of a folder or file
// row, the drag of a row, New Folder, Download and Refresh.
TEST_F(CommandsTest, NoCommandStartsWhileAnotherIsUnderWay)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(
        server, ScriptedFtpServer::listingLine("d", 0, true) + "\r\n" + ScriptedFtpServer::listingLine("x", 1)));
    SessionWin *session = loggedIn(server);
    ASSERT_EQ(rowNames(session), (QStringList { "d", "x" }));
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("up")), "up");
    const qsizetype sentBefore = server.commands().size();
    bool dragged = true;

    DuringQuestion dialogs(MessageButton::Cancel, [&] {
        // The removal's question; then only the refusals.
        if (dialogs.asked > 1)
            return;
        ASSERT_TRUE(session->session()->socket()->IsIdle());
        session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath(QStringLiteral("up"))) });
        session->TakeAction(session->FileList->listModel()->item(rowOf(session, "d")));
        session->TakeAction(session->FileList->listModel()->item(rowOf(session, "x")));
        dragged = session->FileList_CellClick(rowOf(session, "x"), 0, 0, 0) || session->rowDrag->isBusy();
        session->remote_NewFolderCreate(QStringLiteral("new"));
        session->remote_Download();
        session->remote_RefreshList();
    });
    selectRows(session, { "x" });
    session->remote_RemoveItemConfirm();
    ASSERT_TRUE(settled(session));

    const QString busy = QStringLiteral("The window is busy with another task. Try again once it has ended.");
    EXPECT_EQ(dialogs.told,
        (QStringList { "Are you sure you want to delete the selected item(s)? This action cannot be undone unless "
                       "Recovery is currently enabled.",
            "Nothing was uploaded. " + busy, "The item was not opened. " + busy, "Nothing was downloaded. " + busy,
            "The folder was not made. " + busy, "Nothing was downloaded. " + busy,
            "The folder was not listed. " + busy }));
    EXPECT_FALSE(dragged);
    EXPECT_EQ(server.commands().mid(sentBefore), QList<QByteArray>()) << "a refused command reached the server";
    EXPECT_TRUE(session->session()->isConnected());
}

// The connection went while an upload's folder was listed anew: the upload asks nothing, and says why.
TEST_F(CommandsTest, AnUploadWhoseConnectionWentAsksNothing)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("x", 1)));
    SessionWin *session = loggedIn(server);
    ASSERT_EQ(rowNames(session), QStringList { "x" });
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("x")), "new");
    // Before the upload hears of its listing, the connection is gone.
    QObject::connect(session->session()->socket(), &ftpkit::FTPSocket::ListReceived, session,
        [session] { session->session()->socket()->Disconnect(); });

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath(QStringLiteral("x"))) });
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty() && !session->session()->isBusy(); }));
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.first().message.toStdString();
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Nothing was uploaded."));
    EXPECT_EQ(dialogs.messages.first().explanation, QStringLiteral("The connection is closed."));
    EXPECT_FALSE(server.commands().contains("STOR x"));
}

// While the replace question is up the keep-alive lists nothing; when the connection went meanwhile, the
// answer changes nothing on disk or on the server.
TEST_F(CommandsTest, AQuestionHoldsTheKeepAliveAndALostConnectionEndsTheCommand)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("a.txt", 5)));
    SessionWin *session = loggedIn(server);
    ASSERT_EQ(rowNames(session), QStringList { "a.txt" });
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("a.txt")), "new");
    restoreOn(true);
    controller->prefs_KeepConnectionsAlive = QStringLiteral("KeepConnectionsAlive:On");

    const auto listings = [&] {
        const QList<QByteArray> commands = server.commands();
        return std::count_if(
            commands.cbegin(), commands.cend(), [](const QByteArray &c) { return c.startsWith("LIST"); });
    };
    const auto listedBefore = listings();
    DuringQuestion dialogs(MessageButton::Action, [&] {
        // The question; then only the message that nothing went up.
        if (dialogs.asked > 1)
            return;
        session->KeepAlive->fire();
        EXPECT_TRUE(session->session()->socket()->IsIdle()) << "the keep-alive listed while a question was up";
        server.dropControl();
        EXPECT_TRUE(waitFor([&] { return !session->session()->isConnected(); }));
    });
    session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath(QStringLiteral("a.txt"))) });
    ASSERT_TRUE(waitFor([&] { return dialogs.asked == 2; }));
    // The one listing the upload made to learn what it replaces.
    EXPECT_EQ(listings(), listedBefore + 1);
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_FALSE(session->session()->isAskingUser());
    // Once the question is gone the keep-alive may list again (on a session that is connected).
    EXPECT_FALSE(session->session()->canRunCommand());
}

// Save Connection writes the six values Start was given, in their order, whatever folder is listed now.
TEST_F(CommandsTest, SaveConnectionWritesTheLinkFileWhereTheUserSays)
{
    SessionWin *session = newSession();
    Session::Connection connection;
    connection.hostname = QStringLiteral("ftp.example.com");
    connection.username = QStringLiteral("ann");
    connection.password = QStringLiteral("s3cret pass");
    connection.port = QStringLiteral("2121");
    connection.initialPath = QStringLiteral("/pub");
    connection.type = QStringLiteral("SFTP");
    session->session()->setConnection(connection);
    session->session()->setPath(QStringLiteral("/pub/elsewhere"));
    const QString documents = platform::Folders::documents();

    ScriptedDialogs dialogs;
    dialogs.answerSaveFile(QString());
    session->save_SessiontoDesktop();
    EXPECT_TRUE(QDir(documents).isEmpty());

    // The dialog left the host's dots as they were: the link's extension is added all the same.
    dialogs.answerSaveFile(documents + QStringLiteral("/ftp.example.com"));
    session->save_SessiontoDesktop();
    const QString link = documents + QStringLiteral("/ftp.example.com.lnkx");
    EXPECT_EQ(readFile(link), "ftp.example.com\nann\ns3cret pass\n2121\n/pub\nSFTP\n");
    EXPECT_EQ(platform::FileCodes::type(link), QStringLiteral("L!nK"));
    EXPECT_EQ(platform::FileCodes::creator(link), QStringLiteral("kVr0"));
    EXPECT_EQ(QFile::permissions(link) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    const platform::FileRequest &request = dialogs.fileRequests.last();
    EXPECT_EQ(request.title, QStringLiteral("Save Connection"));
    EXPECT_EQ(request.folder, documents);
    EXPECT_EQ(request.suggestedName, QStringLiteral("ftp.example.com"));
    EXPECT_EQ(request.filters, QStringList { "Tarvel Quenby Desktop Link (*.lnkx)" });

    // Saving again replaces the file whole.
    connection.initialPath.clear();
    session->session()->setConnection(connection);
    dialogs.answerSaveFile(link);
    session->save_SessiontoDesktop();
    EXPECT_EQ(readFile(link), "ftp.example.com\nann\ns3cret pass\n2121\n\nSFTP\n");
    EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden), QStringList { "ftp.example.com.lnkx" });

    // A place that cannot be written (its folder went while the dialog was up): the user is told which file.
    dialogs.answerSaveFile(documents + QStringLiteral("/gone/site"));
    dialogs.answerMessage(MessageButton::Action);
    session->save_SessiontoDesktop();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The connection was not saved."));
    EXPECT_TRUE(dialogs.messages.first().explanation.contains(documents + QStringLiteral("/gone/site.lnkx")));
    EXPECT_EQ(dialogs.messages.first().parent, session);
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "ftp.example.com.lnkx" });
}

TEST_F(CommandsTest, TheToolbarShowsTheTenItemsAndEachCommandRunsItsFunction)
{
    SessionWin *session = newSession();
    SessionToolbar *bar = session->mToolbar;
    ASSERT_EQ(bar->itemCount(), 10);
    const QStringList names { "toolbar_goback", "toolbar_root", "ToolItem2", "toolbar_newfolder", "toolbar_upload",
        "toolbar_download", "toolbar_restore", "toolbar_refresh", "ToolItem1", "toolbar_remove" };
    const QStringList captions { "Go Back", "Root", "", "New Folder", "Upload", "Download", "Restore", "Refresh", "",
        "Remove" };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bar->item(i)->objectName(), names[i]);
        if (captions[i].isEmpty())
            continue;
        EXPECT_EQ(bar->item(i)->text(), captions[i]);
        EXPECT_FALSE(bar->item(i)->icon().isNull()) << names[i].toStdString();
    }
    EXPECT_TRUE(bar->ToolItem2->isSeparator());
    EXPECT_EQ(bar->ToolItem1, bar->item(8));
    // The flexible space takes what a wide window gives and keeps Remove at the far end.
    session->resize(1000, 300);
    QCoreApplication::processEvents();
    const QWidget *refresh = bar->widgetForAction(session->commands.refresh);
    EXPECT_GT(bar->widgetForAction(session->commands.remove)->x(), refresh->x() + refresh->width() + 300);
    EXPECT_EQ(session->ToolbarUpdater->period(), 200);
    EXPECT_EQ(session->ToolbarUpdater->mode(), platform::Timer::Multiple);

    // An unconnected session: every item off at the next update, the spacers too.
    session->ToolbarUpdater->fire();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(bar->item(i)->isEnabled()) << names[i].toStdString();

    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("x", 1)));
    SessionWin *connected = loggedIn(server);
    const int listings = int(server.commands().count("LIST"));
    connected->ToolbarUpdater->fire();
    connected->commands.refresh->trigger();
    ASSERT_TRUE(waitFor(
        [&] { return connected->session()->socket()->IsIdle() && server.commands().count("LIST") > listings; }));
    // Download takes the selected row to the download folder; New Folder opens its sheet on the window.
    selectRow(connected, 0);
    connected->ToolbarUpdater->fire();
    connected->commands.download->trigger();
    const QString downloaded = platform::Folders::downloads() + QStringLiteral("/x");
    ASSERT_TRUE(waitFor([&] { return connected->session()->socket()->IsIdle() && QFileInfo::exists(downloaded); }));
    EXPECT_EQ(readFile(downloaded), "copy of x");
    connected->ToolbarUpdater->fire();
    connected->commands.newFolder->trigger();
    const auto sheets = [&] {
        int count = 0;
        for (QWidget *w : platform::WindowList::instance().windows())
            count += dynamic_cast<NewFolderWindow *>(w) != nullptr;
        return count;
    };
    EXPECT_EQ(sheets(), 1);
    // Restore stays off with no backup of the folder, and the space runs nothing.
    for (QAction *idle : { connected->commands.restore, connected->mToolbar->ToolItem1 }) {
        idle->trigger();
        EXPECT_TRUE(connected->session()->socket()->IsIdle());
    }
    EXPECT_EQ(sheets(), 1);
}

// The updater runs on its own every 200 ms: a selection reaches Download, Remove and SelectedCell soon after.
TEST_F(CommandsTest, TheUpdaterFollowsTheSelectionOnItsOwn)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startServer(server, ScriptedFtpServer::listingLine("x", 1) + ScriptedFtpServer::listingLine("y", 1)));
    SessionWin *session = loggedIn(server);
    ASSERT_TRUE(waitFor([&] { return session->commands.upload->isEnabled(); }, 1000));
    EXPECT_FALSE(session->commands.remove->isEnabled());
    EXPECT_FALSE(session->SelectedCell);
    selectRow(session, 1);
    EXPECT_TRUE(waitFor(
        [&] { return session->commands.remove->isEnabled() && session->commands.download->isEnabled(); }, 1000));
    EXPECT_TRUE(session->SelectedCell);
    EXPECT_FALSE(session->commands.restore->isEnabled());
    EXPECT_FALSE(session->commands.goBack->isEnabled());
}

} // namespace
