/*
 * Drives the Remote and File menu commands of a session window connected to a live FTP server,
 * checking what they do on the local disk and in the server's folder. SetUp puts three files on
 * the server, opens and starts a session at the root, and waits until the session is connected,
 * its socket is idle and its list shows exactly those rows. Each test selects rows by name and
 * queues answers in the scripted dialogs before choosing a menu command. It then polls with
 * waitUntil until the transfer or sheet settles. The per-test temporary folder chosen is the local
 * target for saves and the source for uploads.
 */
#include "dialogs/NewFolderWindow.h"
#include "dialogs/RenameWindow.h"
#include "dialogs/RestoreItemWindow.h"
#include "peers/PyftpdlibServer.h"
#include "shell/ProgramFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The Remote menu's and File menu's commands on the front session window, against a real server.
class RemoteMenuTest : public PeerProgramFixture
{
protected:
    void SetUp() override
    {
        // The base fixture must finish first because it starts the server and dialogs used below;
        // a fatal failure there ends SetUp here.
        ASSERT_NO_FATAL_FAILURE(PeerProgramFixture::SetUp());
        // Files are seeded before the session starts, so its first listing already holds all
        // three.
        for (const auto &[name, bytes] : files)
            putServerFile(QLatin1String(name), bytes);
        const PeerAccount account = server.account();
        session = platform::openWindow<SessionWin>();
        session->Start(account.host, account.port, account.user, account.password, false, QStringLiteral("/"));
        // Waiting for exactly three rows, not just a connection, keeps tests from selecting rows
        // while a listing is still arriving.
        ASSERT_TRUE(waitUntil([&] {
            return session->session()->isConnected() && session->session()->socket()->IsIdle()
                && session->FileList->listModel()->rowCount() == 3;
        }));
    }

    // Replaces the whole selection with the rows whose Name is in names; a name matching no row is
    // ignored, and an empty list leaves nothing selected.
    void select(const QStringList &names)
    {
        FileListView *list = session->FileList;
        // Cleared first so a selection from an earlier call does not carry into this one.
        list->selectionModel()->clearSelection();
        for (int row = 0; row < list->listModel()->rowCount(); ++row) {
            if (names.contains(list->listModel()->item(row).Name))
                list->selectionModel()->select(
                    list->listModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Picks the File menu's Save As entry by its name through the fixture's choose.
    void saveAs() { choose(QStringLiteral("FileSaveAs")); }

    // beta.bin holds a zero byte, so its QByteArray is built with an explicit length of 3 rather
    // than read up to the first zero.
    const std::pair<const char *, QByteArray> files[3] = {
        { "alpha.txt", "alpha\n" },
        { "beta.bin", QByteArray("\x00\x01\x02", 3) },
        { "gamma.txt", "gamma\n" },
    };
    SessionWin *session = nullptr;
    // Local destination for saves and source for uploads, fresh for each test.
    QTemporaryDir chosen;
};

TEST_F(RemoteMenuTest, OneRowGoesToTheChosenPath)
{
    // With one selected row, the answered path is the full target, so the file lands under a new
    // name.
    select({ "beta.bin" });
    const QString path = chosen.filePath(QStringLiteral("renamed.bin"));
    dialogs.answerSaveFile(path);
    saveAs();
    // Exactly one file request means one dialog for the single row.
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    const platform::FileRequest &request = dialogs.fileRequests.at(0);
    EXPECT_EQ(request.title, QStringLiteral("Save Item As"));
    EXPECT_EQ(request.folder, platform::Folders::documents());
    EXPECT_EQ(request.suggestedName, QStringLiteral("beta.bin"));
    // The file can exist before its download ends, so an idle socket is also awaited before its
    // bytes are compared.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path) && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(readFile(path), QByteArray("\x00\x01\x02", 3));
}

TEST_F(RemoteMenuTest, SeveralRowsEachGoIntoTheChosenFolderUnderTheirOwnNames)
{
    // With several rows, the answered path only names the folder: its last part, whatever, is
    // never created, as the final check shows.
    select({ "alpha.txt", "gamma.txt", "beta.bin" });
    dialogs.answerSaveFile(chosen.filePath(QStringLiteral("whatever")));
    saveAs();
    // One dialog for three rows, not one per row.
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    // The lowest selected row names the suggestion.
    EXPECT_EQ(dialogs.fileRequests.at(0).suggestedName, QStringLiteral("gamma.txt"));
    for (const auto &[name, bytes] : files) {
        const QString path = chosen.filePath(QLatin1String(name));
        // Polled per file, since the downloads finish at different times.
        EXPECT_TRUE(waitUntil([&] { return readFile(path) == bytes; })) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(chosen.filePath(QStringLiteral("whatever"))));
}

TEST_F(RemoteMenuTest, CancelledOrWithNothingSelectedNothingIsDownloaded)
{
    select({ "alpha.txt" });
    // An empty answer acts as a cancel.
    dialogs.answerSaveFile(QString());
    saveAs();
    // There is nothing to wait for, so a fixed pause gives a wrongly started download time to
    // show.
    QTest::qWait(300);
    EXPECT_TRUE(QDir(chosen.path()).isEmpty());
    // No RETR in the server's command log means no download even began.
    EXPECT_FALSE(server.receivedCommands().join(QLatin1Char('\n')).contains(QStringLiteral("RETR")));

    // With nothing selected the dialog still appears, so fileRequests grows to 2, but with an
    // empty suggestion, and no file is written although a path was answered.
    select({});
    dialogs.answerSaveFile(chosen.filePath(QStringLiteral("x")));
    saveAs();
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    EXPECT_TRUE(dialogs.fileRequests.at(1).suggestedName.isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(QDir(chosen.path()).isEmpty());
}

TEST_F(RemoteMenuTest, DownloadNewFolderAndRenameActOnTheFrontSession)
{
    select({ "alpha.txt", "gamma.txt" });
    // Download asks nothing and puts each selected file in the downloads folder under its own
    // name.
    choose(QStringLiteral("RemoteDownload"));
    for (const char *name : { "alpha.txt", "gamma.txt" }) {
        const QString path = platform::Folders::downloads() + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path) && session->session()->socket()->IsIdle(); }))
            << name;
    }

    choose(QStringLiteral("RemoteNewFolder"));
    ASSERT_EQ(windowsOf<NewFolderWindow>().size(), 1);
    // While a sheet is shown the session waits for it: no second sheet.
    select({ "beta.bin" });
    // Rename is chosen while the New Folder sheet is still open and must open no window.
    choose(QStringLiteral("RemoteRenameItem"));
    EXPECT_EQ(windowsOf<RenameWindow>().size(), 0);
    windowsOf<NewFolderWindow>().first()->close();
    choose(QStringLiteral("RemoteRenameItem"));
    EXPECT_EQ(windowsOf<RenameWindow>().size(), 1);

    // With another window in front, the commands leave the session alone.
    for (QWidget *sheet : platform::WindowList::instance().windows()) {
        if (dynamic_cast<NewFolderWindow *>(sheet) || dynamic_cast<RenameWindow *>(sheet))
            sheet->close();
    }
    // Opens the About window in front of the session; with the session no longer in front, New
    // Folder must open nothing.
    app->FileAboutTarvelQuenby_Action();
    choose(QStringLiteral("RemoteNewFolder"));
    EXPECT_TRUE(windowsOf<NewFolderWindow>().isEmpty());
}

TEST_F(RemoteMenuTest, UploadAndRemoveChangeTheServer)
{
    const QString local = chosen.filePath(QStringLiteral("delta.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("delta\n");
    file.close();
    // localFolder is the directory the server serves from, so remote effects are read straight
    // from disk.
    const QString remoteFolder = server.account().localFolder;

    dialogs.answerOpenFile(local);
    choose(QStringLiteral("RemoteUpload"));
    EXPECT_TRUE(waitUntil([&] { return readFile(remoteFolder + QStringLiteral("/delta.txt")) == "delta\n"; }));
    // The refreshed four-row listing is awaited before selecting, so select finds alpha.txt among
    // the new rows.
    ASSERT_TRUE(waitUntil(
        [&] { return session->session()->socket()->IsIdle() && session->FileList->listModel()->rowCount() == 4; }));

    select({ "alpha.txt" });
    // The answer is queued before the command, so the confirmation is answered with its action
    // button.
    dialogs.answerMessage(platform::MessageButton::Action);
    choose(QStringLiteral("RemoteRemove"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).actionButton, QStringLiteral("Remove"));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(remoteFolder + QStringLiteral("/alpha.txt")); }));
    // gamma.txt remaining shows that only the selected row was removed.
    EXPECT_TRUE(QFileInfo::exists(remoteFolder + QStringLiteral("/gamma.txt")));
}

// Restore Item (Command-=) follows the toolbar's Restore and opens the restore window on the front session;
// Remove All Restorable Items needs records and an idle socket only.
TEST_F(RemoteMenuTest, TheRestoreMenuRestoresAndRemovesAllBackups)
{
    platform::MenuItem *restoreItem = app->MenuBar()->RestoreMenuItem();
    platform::MenuItem *removeAll = app->MenuBar()->RemoveRestorableMenuItem();
    // Restore on and confirmation off, so the removal below asks nothing and leaves a backup
    // record.
    controller->prefs_EnableRestore = QStringLiteral("EnableRestore:On");
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
    // The toolbar updater is fired and the enabling pass run by hand, so Enabled reflects the
    // settings now rather than on a later tick.
    session->ToolbarUpdater->fire();
    app->MenuBar()->runEnablingPass();
    EXPECT_FALSE(restoreItem->Enabled);
    EXPECT_FALSE(removeAll->Enabled);

    select({ "beta.bin" });
    // Removing beta.bin with restore on must leave exactly one backup record once the socket is
    // idle.
    session->remote_RemoveItem();
    ASSERT_TRUE(waitUntil(
        [&] { return session->session()->socket()->IsIdle() && int(session->session()->backups().size()) == 1; }));
    session->ToolbarUpdater->fire();
    app->MenuBar()->runEnablingPass();
    EXPECT_TRUE(restoreItem->Enabled);
    EXPECT_TRUE(removeAll->Enabled);

    session->activateWindow();
    QTest::keyClick(session->FileList, Qt::Key_Equal, Qt::ControlModifier);
    RestoreItemWindow *window = windowsOf<RestoreItemWindow>().value(0);
    ASSERT_NE(window, nullptr);
    // Two passes through the restore window, each picking the first row, firing the window's timer
    // so its buttons update, then pressing OK; the second pass first queues an Action answer for
    // the message it leads to.
    for (int step = 0; step < 2; ++step) {
        window->FileList->setCurrentItem(window->FileList->topLevelItem(0));
        window->Timer1->fire();
        if (step == 1)
            dialogs.answerMessage(platform::MessageButton::Action);
        window->Okbutton->click();
    }
    const QString remoteFolder = server.account().localFolder;
    EXPECT_TRUE(waitUntil([&] { return !dialogs.messages.isEmpty() && session->session()->socket()->IsIdle(); }));
    // beta.bin is back on the server with its three original bytes.
    EXPECT_EQ(readFile(remoteFolder + QStringLiteral("/beta.bin")), QByteArray("\x00\x01\x02", 3));

    // Without restore on, Restore Item is off, but the backups can still all go.
    controller->prefs_EnableRestore = QStringLiteral("EnableRestore:Off");
    session->ToolbarUpdater->fire();
    app->MenuBar()->runEnablingPass();
    EXPECT_FALSE(restoreItem->Enabled);
    // Remove All depends only on records and an idle socket, so it stays enabled with restore off.
    ASSERT_TRUE(removeAll->Enabled);
    dialogs.answerMessage(platform::MessageButton::Action);
    choose(QStringLiteral("RemoveRestorableMenuItem"));
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.at(1).actionButton, QStringLiteral("Remove"));
    EXPECT_EQ(int(session->session()->backups().size()), 0);
    // Both the records and the backups folder on disk are emptied.
    EXPECT_TRUE(QDir(platform::ColonPath::resolve(DataPaths::BackupsFolder)).isEmpty());
}

TEST_F(RemoteMenuTest, ASavedConnectionOpensAgainAsAConnectedSession)
{
    // The answered name peer gets the .lnkx extension, checked below, and the suggestion is the
    // server's host.
    dialogs.answerSaveFile(chosen.filePath(QStringLiteral("peer")));
    choose(QStringLiteral("FileSaveConnection"));
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.at(0).suggestedName, server.account().host);
    const QString link = chosen.filePath(QStringLiteral("peer.lnkx"));
    ASSERT_TRUE(QFileInfo::exists(link));

    session->close();
    // Flushing deferred deletes removes the closed window, so the reopened one is the only
    // SessionWin.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(windowsOf<SessionWin>().isEmpty());
    // Opening the saved link as a document must create a new session that connects and lists the
    // same three files.
    app->Event_OpenDocument(link);
    EXPECT_TRUE(waitUntil([&] {
        SessionWin *reopened = windowsOf<SessionWin>().value(0);
        return reopened && reopened->session()->isConnected() && reopened->session()->socket()->IsIdle()
            && reopened->FileList->listModel()->rowCount() == 3;
    }));
}

} // namespace
