#include "CommandFixture.h"
#include "RunningPeer.h"
#include "dialogs/RestoreItemWindow.h"
#include "ftpkit/FTPModule.h"
#include "session/SessionToolbar.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

// Restores against real servers: what reaches the server, what the user hears, and what is never sent.
namespace {

using platform::MessageButton;

class RestorePeerTest : public CommandFixture
{
protected:
    // The restore window, opened by the toolbar's Restore as the user opens it.
    static RestoreItemWindow *openRestore(SessionWin *session)
    {
        session->ToolbarUpdater->fire();
        EXPECT_TRUE(session->commands.restore->isEnabled());
        session->commands.restore->trigger();
        return platform::WindowList::instance().find<RestoreItemWindow>();
    }

    static QStringList column(const RestoreItemWindow *window, int c)
    {
        QStringList cells;
        for (int i = 0; i < window->FileList->topLevelItemCount(); ++i)
            cells.append(window->FileList->topLevelItem(i)->text(c));
        return cells;
    }

    // Chooses a row and presses the window's button, as a click does once the timer has enabled it.
    static void choose(RestoreItemWindow *window, int row)
    {
        window->FileList->setCurrentItem(window->FileList->topLevelItem(row));
        window->Timer1->fire();
        window->Okbutton->click();
    }

    static void restore(SessionWin *session, int item, int version)
    {
        RestoreItemWindow *window = openRestore(session);
        ASSERT_NE(window, nullptr);
        choose(window, item);
        choose(window, version);
    }

    static bool noUpload(const QStringList &commands)
    {
        for (const QString &line : commands) {
            if (line.startsWith("STOR", Qt::CaseInsensitive) || line.startsWith("APPE", Qt::CaseInsensitive)
                || line.startsWith("MKD", Qt::CaseInsensitive) || line.startsWith("STOU", Qt::CaseInsensitive))
                return false;
        }
        return true;
    }

    static QString successText(const QString &name)
    {
        return QStringLiteral("The item '") + name + QStringLiteral(" has been successfully restored!");
    }

    // Appends a record of the folder "/" to the backups definition file.
    static void recordInRoot(const QString &name, const QString &copyLocation)
    {
        ASSERT_TRUE(BackupsDefinitionFile::append(BackupsDefinitionFile::path(),
            { "/", name, "2026-01-01 10:00:00", "File", "4B", copyLocation, "2026-01-08 10:00:00" }));
    }

    // Waits until the clock shows another second, so the next operation gets a date of its own.
    static bool nextSecond()
    {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("ss"));
        return waitUntil([&] { return QDateTime::currentDateTime().toString(QStringLiteral("ss")) != now; }, 1500);
    }
};

class RestoreOnServers : public RestorePeerTest, public testing::WithParamInterface<Peer>
{
};

// Answers each message only once the session is idle again, running the event loop meanwhile as a message
// box does while it waits for the user.
class PatientDialogs : public platform::Dialogs
{
public:
    explicit PatientDialogs(SessionWin *session)
        : m_session(session)
        , m_previous(Dialogs::setInstance(this))
    { }
    ~PatientDialogs() override { Dialogs::setInstance(m_previous); }

    MessageButton showMessage(const platform::MessageBox &box) override
    {
        messages.append(box);
        idleWhileShown.append(waitUntil([this] { return m_session->session()->socket()->IsIdle(); }, 5000));
        return MessageButton::Action;
    }
    QString openFile(const platform::FileRequest &) override { return unexpected(); }
    QString openFolder(const platform::FileRequest &) override { return unexpected(); }
    QString saveFile(const platform::FileRequest &) override { return unexpected(); }

    QList<platform::MessageBox> messages;
    QList<bool> idleWhileShown;

private:
    static QString unexpected()
    {
        ADD_FAILURE() << "no file dialog was expected";
        return QString();
    }

    SessionWin *m_session;
    platform::Dialogs *m_previous;
};

} // namespace

// A removed file comes back byte for byte, in binary though its name says text; the exact message is shown.
// Nothing of that name is listed, so nothing is replaced: the restore keeps no copy and writes no record.
TEST_P(RestoreOnServers, ARemovedFileComesBackByteForByte)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(GetParam())) << peer.error.toStdString();
    const QByteArray bytes("line one\r\nline two\nno end\x00\xff", 27);
    peer.put("notes.txt", bytes);
    peer.put("other.bin", "o");
    restoreOn(true);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    selectRows(session, { "notes.txt" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    ASSERT_FALSE(QFileInfo::exists(peer.server("notes.txt")));
    ASSERT_EQ(records().size(), 1);
    const QStringList batches = batchFolders();
    EXPECT_EQ(readFile(copyOf(records().first())), bytes);

    dialogs.answerMessage(MessageButton::Action);
    RestoreItemWindow *window = openRestore(session);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(column(window, 0), (QStringList { "notes.txt" }));
    choose(window, 0);
    EXPECT_EQ(column(window, 1), (QStringList { "27B" }));
    choose(window, 0);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));

    EXPECT_EQ(readFile(peer.server("notes.txt")), bytes);
    EXPECT_EQ(dialogs.messages.first().message, successText("notes.txt"));
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(batchFolders(), batches);
    EXPECT_FALSE(session->session()->isRunningOperation());
    EXPECT_TRUE(rowNames(session).contains("notes.txt")) << "the folder is listed again";
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A folder copy restored where a folder of that name is again merges into it, as uploads do, with its
// dot-files: what the new folder holds besides stays.
TEST_P(RestoreOnServers, AFolderCopyMergesIntoTheFolderOfThatName)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(GetParam())) << peer.error.toStdString();
    peer.put("site/index.html", "old page");
    peer.put("site/.htaccess", "deny");
    peer.put("site/sub/deep.bin", QByteArray(70000, 'd'));
    restoreOn(true);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    selectRows(session, { "site" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    ASSERT_FALSE(QFileInfo::exists(peer.server("site")));
    peer.put("site/index.html", "new page");
    peer.put("site/new.txt", "new");
    session->remote_RefreshList();
    ASSERT_TRUE(settled(session));

    dialogs.answerMessage(MessageButton::Action);
    restore(session, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(tree(peer.server("site")),
        (std::map<std::string, std::string> { { ".htaccess", "deny" }, { "index.html", "old page" },
            { "new.txt", "new" }, { "sub", "folder" }, { "sub/deep.bin", contents(QByteArray(70000, 'd')) } }));
    EXPECT_EQ(dialogs.messages.first().message, successText("site"));
}

// A restore replaces the item listed under its name: like every replacing upload it first keeps a copy of
// that item, with its record, so the user who put back the wrong version gets the newer one back from the
// restore window.
TEST_P(RestoreOnServers, AWrongRestoreIsUndoneFromItsOwnCopy)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(GetParam())) << peer.error.toStdString();
    const QByteArray older("older version\r\n");
    const QByteArray newer("the newer version, much longer\n");
    peer.put("report.bin", older);
    restoreOn(true);
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    QTemporaryDir local;
    writeFile(local.filePath("report.bin"), newer);

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath("report.bin")) });
    ASSERT_TRUE(settled(session));
    ASSERT_EQ(readFile(peer.server("report.bin")), newer);
    ASSERT_EQ(records().size(), 1);

    // The wrong version put back: the newer one is copied first, byte for byte, and recorded.
    ASSERT_TRUE(nextSecond());
    dialogs.answerMessage(MessageButton::Action);
    restore(session, 0, 0);
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1; }, 60000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(dialogs.messages.last().message, successText("report.bin"));
    EXPECT_EQ(readFile(peer.server("report.bin")), older);
    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].remoteFolder, peer.account.remoteFolder);
    EXPECT_EQ(written[1].itemName, QStringLiteral("report.bin"));
    EXPECT_EQ(written[1].itemType, QStringLiteral("File"));
    EXPECT_EQ(readFile(copyOf(written[1])), newer);
    EXPECT_LT(written[0].backupDate, written[1].backupDate);

    // Undone from that copy: the newest version is the last one listed.
    ASSERT_TRUE(nextSecond());
    dialogs.answerMessage(MessageButton::Action);
    RestoreItemWindow *window = openRestore(session);
    ASSERT_NE(window, nullptr);
    choose(window, 0);
    EXPECT_EQ(column(window, 2), (QStringList { written[0].backupDate, written[1].backupDate }));
    choose(window, 1);
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 2; }, 60000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(dialogs.messages.last().message, successText("report.bin"));
    EXPECT_EQ(readFile(peer.server("report.bin")), newer);
    ASSERT_EQ(records().size(), 3);
    EXPECT_EQ(readFile(copyOf(records().last())), older);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// The item a restore replaces is the one the server holds now: put there by another client after the window
// listed the folder, it is copied and recorded before the version goes over it, as a listed one would be.
TEST_P(RestoreOnServers, AnItemPutThereSinceTheListingIsKeptBeforeTheRestore)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(GetParam())) << peer.error.toStdString();
    peer.put("report.bin", "the version kept");
    restoreOn(true);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    selectRows(session, { "report.bin" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    ASSERT_FALSE(QFileInfo::exists(peer.server("report.bin")));
    ASSERT_EQ(records().size(), 1);
    ASSERT_TRUE(rowNames(session).isEmpty());
    peer.put("report.bin", "their new report");

    ASSERT_TRUE(nextSecond());
    dialogs.answerMessage(MessageButton::Action);
    restore(session, 0, 0);
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1; }, 60000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(dialogs.messages.first().message, successText("report.bin"));
    EXPECT_EQ(readFile(peer.server("report.bin")), "the version kept");
    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].itemName, QStringLiteral("report.bin"));
    EXPECT_EQ(readFile(copyOf(written[1])), "their new report");
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, RestoreOnServers, testing::Values(Peer::PyftpdlibPlain, Peer::VsftpdTls),
    [](const testing::TestParamInfo<Peer> &info) {
        return info.param == Peer::PyftpdlibPlain ? std::string("pyftpdlib") : std::string("vsftpd_ftps");
    });

// Three replacements make one item with three versions, oldest first, each with its own size and date; the
// version chosen is the one put back.
TEST_F(RestorePeerTest, AnItemReplacedThreeTimesShowsOnceWithThreeVersions)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    const QByteArray versions[] = { QByteArray(10, '0'), QByteArray(20, '1'), QByteArray(3000, '2'), "last" };
    peer.put("page.html", versions[0]);
    restoreOn(true);
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    QTemporaryDir local;

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    for (int i = 1; i <= 3; ++i) {
        const QString path = local.filePath(QString::number(i) + "/page.html");
        writeFile(path, versions[i]);
        if (i > 1) {
            ASSERT_TRUE(nextSecond());
        }
        session->FileList_DropObject({ QUrl::fromLocalFile(path) });
        ASSERT_TRUE(settled(session));
    }
    ASSERT_EQ(readFile(peer.server("page.html")), versions[3]);
    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 3);

    RestoreItemWindow *window = openRestore(session);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(column(window, 0), (QStringList { "page.html" }));
    choose(window, 0);
    EXPECT_EQ(column(window, 0), (QStringList { "page.html", "page.html", "page.html" }));
    EXPECT_EQ(column(window, 1), (QStringList { "10B", "20B", "3K" }));
    const QStringList dates = column(window, 2);
    EXPECT_EQ(dates, (QStringList { written[0].backupDate, written[1].backupDate, written[2].backupDate }));
    EXPECT_LT(dates[0], dates[1]);
    EXPECT_LT(dates[1], dates[2]);

    dialogs.answerMessage(MessageButton::Action);
    choose(window, 1);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(readFile(peer.server("page.html")), versions[1]);
    EXPECT_EQ(dialogs.messages.first().message, successText("page.html"));
}

// Records that point outside the Backups folder, at a copy that is missing, or under a name that is no name
// send nothing to the server: the file there keeps its bytes, and the user hears why. An upload the server
// refuses is told as a failure, with its reply.
TEST_F(RestorePeerTest, WhatMustNotGoOutNeverReachesTheServer)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    peer.put("index.html", "live");
    ASSERT_TRUE(DataPaths::makeFolders());
    QTemporaryDir outside;
    writeFile(outside.filePath("secret.txt"), "secret");
    writeFile(backupsFolder() + "/2026-01-01 10-00-00/kept.html", "kept");
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), backupsFolder() + "/2026-01-01 10-00-00/linked.html"));
    recordInRoot("index.html", outside.filePath("secret.txt"));
    recordInRoot("index.html", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:linked.html");
    recordInRoot("index.html", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:index.html");
    recordInRoot("..", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:kept.html");
    restoreOn(true);

    const QString batch = backupsFolder() + "/2026-01-01 10-00-00";
    const QString secret = QFileInfo(outside.filePath("secret.txt")).canonicalFilePath();
    const QString whys[] = {
        "Its backup copy lies outside the Backups folder: " + secret,
        "Its backup copy lies outside the Backups folder: " + secret,
        "Its backup copy is missing: " + batch + "/index.html",
    };
    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(peer.account);
    const int before = int(peer.commands().size());
    for (int version = 0; version < 3; ++version) {
        SCOPED_TRACE(version);
        dialogs.answerMessage(MessageButton::Action);
        restore(session, 0, version);
        ASSERT_EQ(dialogs.messages.size(), version + 1);
        EXPECT_EQ(dialogs.messages.last().message, QStringLiteral("The item 'index.html' was not restored."));
        EXPECT_EQ(dialogs.messages.last().explanation, whys[version]);
    }
    dialogs.answerMessage(MessageButton::Action);
    restore(session, 1, 0);
    ASSERT_EQ(dialogs.messages.size(), 4);
    EXPECT_EQ(dialogs.messages.last().explanation,
        QStringLiteral("Its recorded name is not the name of one item in a folder."));
    QTest::qWait(100);
    EXPECT_TRUE(noUpload(peer.commands().mid(before))) << peer.commands().mid(before).join('\n').toStdString();
    EXPECT_EQ(readFile(peer.server("index.html")), "live");
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_FALSE(session->session()->isRunningOperation());
}

// What the server refuses is told with its reply. The copy of the item to be replaced comes first: when the
// server will not send it, the item stays as it is and nothing is uploaded.
TEST_F(RestorePeerTest, WhatTheServerRefusesIsToldWithItsReplyAndTheItemStays)
{
    const struct
    {
        const char *refused;
        const char *explanation;
        bool copied;
    } cases[] = {
        { "STOR:index.html", "\"index.html\" could not be uploaded: 550 Refused by the test server.", true },
        { "RETR:index.html",
            "\"index.html\" was kept: its backup copy could not be made: 550 Refused by the test "
            "server.",
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused);
        PyftpdlibServer server;
        PyftpdlibServer::Options options;
        options.refuse = { QString::fromLatin1(c.refused) };
        ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
        writeFile(server.account().localFolder + "/index.html", "live");
        QDir(backupsFolder()).removeRecursively();
        ASSERT_TRUE(DataPaths::makeFolders());
        writeFile(backupsFolder() + "/2026-01-01 10-00-00/index.html", "kept");
        recordInRoot("index.html", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:index.html");
        restoreOn(true);

        ScriptedDialogs dialogs;
        SessionWin *session = sessionOn(server.account());
        dialogs.answerMessage(MessageButton::Action);
        restore(session, 0, 0);
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
        ASSERT_TRUE(settled(session));
        EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The item 'index.html' could not be restored."));
        EXPECT_EQ(dialogs.messages.first().explanation, QString::fromUtf8(c.explanation));
        EXPECT_EQ(readFile(server.account().localFolder + "/index.html"), "live");
        EXPECT_FALSE(session->session()->isRunningOperation());
        // The copy of what was there, when the server sent it, with its record.
        if (c.copied) {
            ASSERT_EQ(records().size(), 2);
            EXPECT_EQ(readFile(copyOf(records().last())), "live");
        }
        session->close();
    }
}

// The message waits for the user while the folder is listed again: the listing asked for just before it
// goes on meanwhile, instead of running out of time behind it.
TEST_F(RestorePeerTest, TheFolderIsListedAgainWhileTheRestoredMessageIsUp)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    ASSERT_TRUE(DataPaths::makeFolders());
    writeFile(backupsFolder() + "/2026-01-01 10-00-00/index.html", "kept");
    recordInRoot("index.html", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:index.html");
    restoreOn(true);

    SessionWin *session = sessionOn(peer.account);
    session->session()->socket()->setTimeoutInterval(std::chrono::seconds(3));
    PatientDialogs dialogs(session);
    restore(session, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 10000));
    ASSERT_TRUE(settled(session));
    EXPECT_EQ(dialogs.messages.first().message, successText("index.html"));
    EXPECT_EQ(dialogs.idleWhileShown, (QList<bool> { true }));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_EQ(rowNames(session), (QStringList { "index.html" }));
    EXPECT_EQ(readFile(peer.server("index.html")), "kept");
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Cancel on the progress sheet stops the restore: no message now, and none when the next queue completes.
TEST_F(RestorePeerTest, ACancelledRestoreIsNeverAnnounced)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.throttle = 100000;
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/doomed.bin", "d");
    ASSERT_TRUE(DataPaths::makeFolders());
    writeFile(backupsFolder() + "/2026-01-01 10-00-00/big.bin", QByteArray(2000000, 'b'));
    recordInRoot("big.bin", ":Tarvel Quenby Data:Backups:2026-01-01 10-00-00:big.bin");
    restoreOn(true);

    ScriptedDialogs dialogs;
    SessionWin *session = sessionOn(account);
    restore(session, 0, 0);
    ASSERT_TRUE(session->session()->isRunningOperation());
    ASSERT_TRUE(waitFor([&] { return session->progressSheet() && session->progressSheet()->isVisible(); }, 5000));
    session->progressSheet()->AbortButton->click();
    ASSERT_TRUE(settled(session));
    EXPECT_FALSE(session->session()->isRunningOperation());
    QTest::qWait(200);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The next queue: a removal without restore, which completes and lists the folder again.
    restoreOn(false);
    controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
    selectRows(session, { "doomed.bin" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + "/doomed.bin"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
