/*
 * Checks which menu bar entries the enabling pass leaves enabled for each kind of front window.
 * Each situation builds its windows, usually runs the session's toolbar updater once, then
 * `enabledEntries` runs the pass and reads the `Enabled` flag of every `watched` entry. The sorted
 * result is compared with the situation's expected list. The fixture, the controller, the servers
 * and `silentListing` persist from one situation to the next. Between situations the restore
 * preference is cleared and every window but the controller is deleted.
 */
#include "connect/ConnectWin.h"
#include "controller/SettingTokens.h"
#include "preferences/PreferencesWindow.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionFixture.h"
#include "shell/MenuBar1.h"
#include "shell/about.h"
#include "support/BackupRecords.h"
#include "support/QtPrinters.h"
#include "support/ScriptedFtpServer.h"
#include "support/WaitUntil.h"

#include <functional>
#include <list>

namespace {

// The entries whose state the enabling rules decide.
const QStringList watched = {
    "FileNewConnection",
    "FileCheckforUpdates",
    "FileAboutTarvelQuenby",
    "PreferencesMenu",
    "FileSaveAs",
    "FileSaveConnection",
    "RemoteRefresh",
    "RemoteGoBack",
    "RemoteGotoRoot",
    "RemoteNewFolder",
    "RemoteRenameItem",
    "RemoteUpload",
    "RemoteDownload",
    "RemoteRemove",
    "RemoteGetInfo",
    "RestoreMenuItem",
    "RemoveRestorableMenuItem",
};

// Entries that are enabled in every situation; each expected list starts from these.
const QStringList always = { "FileNewConnection", "FileCheckforUpdates", "FileAboutTarvelQuenby", "PreferencesMenu" };

// The entries that run a command of the front session window.
const QStringList toolbarFollowers = { "RemoteGotoRoot", "RemoteGoBack", "RemoteNewFolder", "RemoteRefresh",
    "RemoteUpload", "RemoteDownload", "RemoteRemove", "RestoreMenuItem" };

// Two listing lines for each scripted server to send, so the row count that `connectedSession`
// waits on becomes nonzero.
const QByteArray Listing
    = ScriptedFtpServer::listingLine("pub", 4096, true) + ScriptedFtpServer::listingLine("readme.txt", 120);

class MenuEnablingTest : public SessionFixture
{
protected:
    // Deletes the last situation's windows before the base fixture's own teardown runs.
    void TearDown() override
    {
        closeAllButTheController();
        SessionFixture::TearDown();
    }

    // Pointers are collected first and deleted afterwards, so no window is deleted while the
    // window list is being walked. A `QPointer` becomes null if an earlier delete already took its
    // window with it, and deleting null does nothing.
    static void closeAllButTheController()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : platform::WindowList::instance().windows()) {
            // The controller stays, since the fixture's `controller` is used again in later
            // situations.
            if (!dynamic_cast<VorrinWindow *>(w))
                windows.append(w);
        }
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
    }

    // Returns names in `watched` order rather than sorted. The check inside the "brought in front"
    // situation depends on that order.
    QStringList enabledEntries()
    {
        MenuBar1 *bar = App::instance()->MenuBar();
        bar->runEnablingPass();
        QStringList enabled;
        for (const QString &name : watched) {
            // Every watched name must exist in the menu bar, because the result of `find` is
            // dereferenced without a check.
            if (bar->find(name)->Enabled)
                enabled.append(name);
        }
        return enabled;
    }

    // One run of the session's toolbar updater, as its timer would run it.
    static void toolbarAsTheSessionLeavesIt(SessionWin *session) { session->ToolbarUpdater_Action(); }

    // Logs in to the scripted server and shows `/pub`. The wait uses `EXPECT` rather than
    // `ASSERT`, so on a timeout the failure is recorded and the session is still returned.
    SessionWin *connectedSession(ScriptedFtpServer &server)
    {
        SessionWin *session = newSession();
        session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false,
            QStringLiteral("/pub"));
        EXPECT_TRUE(waitUntil([&] {
            return session->session()->isConnected() && session->session()->socket()->IsIdle()
                && session->FileList->listModel()->rowCount() > 0;
        }));
        return session;
    }

    // The error sheet of a lost connection is the session's sheet, never the front window; it goes.
    static void closeErrorSheets()
    {
        // These windows are closed, not deleted; `closeAllButTheController` deletes them later.
        for (QWidget *w : platform::WindowList::instance().windows()) {
            if (dynamic_cast<ErrorWin *>(w))
                w->close();
        }
    }

    // Appends one record for `/pub` to a copy of the session's backups and sets the whole list
    // back. That makes backups exist for the folder a connected session shows.
    static void addBackupRecord(SessionWin *session)
    {
        QList<BackupRecord> records = session->session()->backups();
        records.append(backupRecord(
            "/pub", "readme.txt", "2026-01-01 10:00:00", "File", "120B", ":Tarvel Quenby Data:Backups:x:readme.txt"));
        session->session()->setBackups(records);
    }

    // Returns false only when the server cannot start; the scripted answers are set up afterwards.
    bool startServer(ScriptedFtpServer &server)
    {
        if (!server.start())
            return false;
        server.scriptLogin();
        server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.answer("CWD*", "250 OK");
        // Captures `this`, so `silentListing` is read when each `LIST` arrives, not when the
        // server is scripted.
        server.answer("LIST*", [this](ScriptedFtpServer &s, const QByteArray &) {
            // Silence keeps the socket busy, as a transfer does.
            if (silentListing)
                return;
            s.reply("150 Here it comes.");
            // The `226` reply is sent only once the listing data has gone out.
            s.sendData(Listing, [&s] { s.reply("226 Done."); });
        });
        return true;
    }

    // Set by the transfer situation and reset by the lost-connection one. It is shared by every
    // server of the test, so it stays on until reset.
    bool silentListing = false;
};

// Takes `list` by value, so the caller's list is left unchanged. For example, `plus(always, {
// "FileSaveConnection" })` yields five names.
QStringList plus(QStringList list, const QStringList &more)
{
    list.append(more);
    return list;
}

// The enabling pass over the windows that can be in front.
TEST_F(MenuEnablingTest, FollowsTheFrontWindow)
{
    struct Situation
    {
        const char *name;
        std::function<void()> make;
        QStringList enabled;
    };
    // A server per situation: one of them drops its connection.
    std::list<ScriptedFtpServer> servers;
    // A `std::list` keeps the reference returned by `emplace_back` valid as later servers are
    // added. Each server lives to the end of the test, outlasting the sessions connected to it.
    auto server = [&]() -> ScriptedFtpServer & {
        ScriptedFtpServer &made = servers.emplace_back();
        // `EXPECT` rather than `ASSERT`, because a fatal assertion cannot return from a lambda
        // that returns a reference.
        EXPECT_TRUE(startServer(made));
        return made;
    };
    const QStringList sessionUp = plus(always, { "FileSaveConnection" });
    // The toolbar commands without Restore, seven entries. Restore is expected only in the
    // situation that turns the restore setting on.
    QStringList withoutRestore = toolbarFollowers;
    withoutRestore.removeAll(QStringLiteral("RestoreMenuItem"));
    const Situation situations[] = {
        { "no window but the hidden controller", [] {}, always },
        { "a connect window in front of its new session",
            [this] {
                // Firing the timer directly opens the connect window now, instead of waiting for
                // the timer.
                controller->new_connectwin_sessionwin();
                controller->NewConnectWindowTimer->fire();
                ASSERT_TRUE(dynamic_cast<ConnectWin *>(platform::WindowList::instance().frontMost()));
            },
            always },
        { "the About window in front of a connected session",
            [&] {
                SessionWin *session = connectedSession(server());
                toolbarAsTheSessionLeavesIt(session);
                about::instance();
            },
            always },
        { "the preferences window in front of a connected session",
            [&] {
                SessionWin *session = connectedSession(server());
                selectRow(session, 1);
                toolbarAsTheSessionLeavesIt(session);
                PreferencesWindow::instance()->Show();
            },
            always },
        { "a hidden session window first in the window list",
            [] {
                // The window is added to the window list without being shown. Although it becomes
                // `frontMost`, only the `always` entries are expected.
                auto *hidden = new SessionWin;
                platform::WindowList::instance().add(hidden);
                hidden->SelectedCell = true;
                ASSERT_EQ(platform::WindowList::instance().frontMost(), hidden);
            },
            always },
        { "a new session before its login, with a backup record",
            [this] {
                // The session is never started, yet the backup record alone adds
                // "RemoveRestorableMenuItem" to the expected entries.
                SessionWin *session = newSession();
                addBackupRecord(session);
                toolbarAsTheSessionLeavesIt(session);
            },
            plus(always, { "FileSaveConnection", "RemoveRestorableMenuItem" }) },
        { "connected and idle with a row selected",
            [&] {
                SessionWin *session = connectedSession(server());
                selectRow(session, 1);
                toolbarAsTheSessionLeavesIt(session);
            },
            plus(sessionUp, plus({ "FileSaveAs", "RemoteRenameItem" }, withoutRestore)) },
        { "connected with restore on and backups of the folder shown",
            [&] {
                // Cleared again after the situation, so the setting never reaches a later
                // situation.
                controller->prefs_EnableRestore = SettingTokens::EnableRestoreOn;
                SessionWin *session = connectedSession(server());
                addBackupRecord(session);
                selectRow(session, 1);
                toolbarAsTheSessionLeavesIt(session);
            },
            plus(sessionUp, plus({ "FileSaveAs", "RemoteRenameItem", "RemoveRestorableMenuItem" }, toolbarFollowers)) },
        { "connected with a row selected and a sheet shown on the session",
            [&] {
                SessionWin *session = connectedSession(server());
                addBackupRecord(session);
                selectRow(session, 1);
                toolbarAsTheSessionLeavesIt(session);
                // Shows a sheet on the session. The updater runs again with the sheet up, and only
                // the saving entries stay expected.
                session->remote_NewFolder();
                ASSERT_TRUE(platform::WindowList::instance().hasShownSheet(session));
                toolbarAsTheSessionLeavesIt(session);
            },
            // The session's own commands wait for the sheet; saving does not.
            plus(sessionUp, { "FileSaveAs" }) },
        { "a transfer running after a row was selected",
            [&] {
                SessionWin *session = connectedSession(server());
                addBackupRecord(session);
                selectRow(session, 1);
                toolbarAsTheSessionLeavesIt(session);
                // With `LIST` left unanswered the socket stays busy, so the progress sheet is
                // shown during the checks.
                silentListing = true;
                session->remote_RefreshList();
                ASSERT_TRUE(session->session()->socket()->IsBusy());
                ASSERT_TRUE(platform::WindowList::instance().hasShownSheet(session));
                toolbarAsTheSessionLeavesIt(session);
            },
            // The progress sheet is shown: Save As keeps its state, Save Connection stays.
            plus(sessionUp, { "FileSaveAs" }) },
        { "the connection lost while a row was selected",
            [&] {
                // Lets this and later servers answer `LIST` again, so `connectedSession` can see
                // rows.
                silentListing = false;
                ScriptedFtpServer &lost = server();
                SessionWin *session = connectedSession(lost);
                addBackupRecord(session);
                selectRow(session, 0);
                toolbarAsTheSessionLeavesIt(session);
                // After the server drops the control connection, the test waits for the session to
                // notice. The error sheet is closed before the updater runs again.
                lost.dropControl();
                ASSERT_TRUE(waitUntil([&] { return !session->session()->isConnected(); }));
                closeErrorSheets();
                toolbarAsTheSessionLeavesIt(session);
            },
            plus(sessionUp, { "FileSaveAs", "RemoteRenameItem", "RemoveRestorableMenuItem" }) },
        { "a connected session brought in front of a new one",
            [&] {
                SessionWin *connected = connectedSession(server());
                selectRow(connected, 0);
                toolbarAsTheSessionLeavesIt(connected);
                SessionWin *fresh = newSession();
                toolbarAsTheSessionLeavesIt(fresh);
                ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == fresh; }));
                // An unsorted comparison: a fresh session's entries, in `watched` order, are
                // exactly the five of `sessionUp`.
                ASSERT_EQ(enabledEntries(), sessionUp);
                connected->raise();
                connected->activateWindow();
                ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == connected; }));
                ASSERT_EQ(platform::WindowList::instance().frontMost(), connected);
            },
            plus(sessionUp, plus({ "FileSaveAs", "RemoteRenameItem" }, withoutRestore)) },
        { "the session with the keyboard, while another was raised in front of it",
            [&] {
                SessionWin *connected = connectedSession(server());
                selectRow(connected, 0);
                toolbarAsTheSessionLeavesIt(connected);
                SessionWin *fresh = newSession();
                toolbarAsTheSessionLeavesIt(fresh);
                ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == fresh; }));
                // The connected session gets the keyboard, then the fresh one is raised without
                // it. `frontMost` is then the fresh window, yet the expected list is the connected
                // session's, so the pass follows the window with the keyboard.
                connected->activateWindow();
                ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == connected; }));
                // A window shown or raised without the keyboard (a message's window, a keep-alive's sheet).
                fresh->raise();
                ASSERT_EQ(platform::WindowList::instance().frontMost(), fresh);
            },
            plus(sessionUp, plus({ "FileSaveAs", "RemoteRenameItem" }, withoutRestore)) },
    };
    for (const Situation &situation : situations) {
        SCOPED_TRACE(situation.name);
        // A fatal assertion inside `make` returns only from the lambda, so the comparison below
        // still runs and reports under this trace.
        situation.make();
        QStringList expected = situation.enabled;
        // Both lists are sorted because expected lists are built in a different order from
        // `watched`.
        expected.sort();
        QStringList enabled = enabledEntries();
        enabled.sort();
        EXPECT_EQ(enabled, expected);
        controller->prefs_EnableRestore.clear();
        closeAllButTheController();
    }
}

} // namespace
