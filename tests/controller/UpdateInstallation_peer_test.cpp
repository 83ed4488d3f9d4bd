/*
 * Runs the update installation end to end against a private MariaDB, an HTTPS server and a copy of
 * the built bundle in the home's application folder. SetUp fills both peers, writes a settings
 * file and records a snapshot of the installed copy. open() then builds the controller and
 * registers each window under a name, so visibleWindows, stacking and openWindows can report the
 * program's state as sorted or ordered name lists. Each test answers the offer through
 * ScriptedDialogs and compares those lists, the settings file and the snapshot before and after
 * the installer's signals.
 */
#include "connect/ConnectWin.h"
#include "connect/editbookmarks.h"
#include "controller/UpdateCheck.h"
#include "controller/VorrinWindow.h"
#include "peers/HttpsServer.h"
#include "peers/MariaDbServer.h"
#include "peers/TestCa.h"
#include "platform/AppVersion.h"
#include "platform/DocumentHandOver.h"
#include "platform/WindowList.h"
#include "preferences/PreferencesWindow.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "support/DataFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"
#include "support/WindowListReset.h"
#include "update/AUC.h"
#include "update/FolderSnapshot.h"
#include "update/InstallPlaces.h"
#include "update/RelaunchStub.h"
#include "update/UpdateDatabase.h"
#include "update/UpdateDecision.h"
#include "update/ZipWriter.h"
#include "update/downloadupdatewindow.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalSocket>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using platform::MessageButton;
using platform::WindowRole;

namespace {

// The program as a user has it: a copy of the built bundle in the home's own application folder.
bool installBuiltBundle()
{
    // TQ_BUNDLE_DIR is fixed at build time; every entry below it is copied under the same relative
    // path, so the tree is rebuilt inside the new bundle folder.
    const QString from = QStringLiteral(TQ_BUNDLE_DIR);
    const QString to = applications() + QStringLiteral("/TarvelQuenby.app");
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The root is made first, so entries at its top level have a parent folder; any failure
    // returns false and stops SetUp at its assertion.
    if (!QDir().mkpath(to))
        return false;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // Folders are made with mkpath and files copied; QFile::copy never overwrites, so a target
        // that already exists fails the whole copy.
        if (QFileInfo(path).isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    // Success rests on the copied tree holding a runnable executable(), so a bundle without its
    // program fails here.
    return QFileInfo(executable()).isExecutable();
}

// A stand-in for a window that another part of the program makes; it says which it is.
class RoleWindow : public platform::Window<QWidget>
{
public:
    explicit RoleWindow(WindowRole role)
        : m_role(role)
    { }
    // The role given at construction is all this window reports, so the window list treats it as a
    // window of that kind.
    WindowRole windowRole() const override { return m_role; }

private:
    WindowRole m_role;
};

// The program at the moment the new version is about to start.
struct AtLaunch
{
    // Set only by the aboutToLaunch handler, so it tells whether the launch step was reached at
    // all.
    bool seen = false;
    QStringList visible;
    QStringList open;
    QList<QByteArray> settings;
    // True when a second client reached the document hand-over socket within 500 ms.
    bool handOverFound = false;
};

class UpdateInstallationPeer : public ::testing::Test
{
protected:
    // Runs once before the suite: every download here goes to the HTTPS peer.
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }

    void SetUp() override
    {
        ASSERT_TRUE(database.start()) << database.errorText().toStdString();
        ASSERT_TRUE(web.start()) << web.errorText().toStdString();
        ASSERT_TRUE(installBuiltBundle());
        ASSERT_TRUE(database.writeUpdateServerFile(dataFolder()));
        // An earlier run was counted four times; the start-up opens a connection pair.
        QByteArray settings;
        for (int line = 1; line <= 30; ++line)
            settings += (line == 13 ? "4" : "") + QByteArray("\n");
        writeFile(dataFolder() + QStringLiteral("/My Settings"), settings);
        // The archive is written under another name and renamed, so good.zip exists only once it
        // is complete.
        const QString good = web.folder() + QStringLiteral("/scratch.zip");
        ASSERT_TRUE(writeZip(good, bundleEntries("TarvelQuenby", relaunchStub)));
        ASSERT_TRUE(QFile::rename(good, web.folder() + QStringLiteral("/good.zip")));
        // Taken after the bundle and settings are in place; every failure case must leave the
        // application folder equal to it.
        installedBefore = snapshot(applications());
    }

    void TearDown() override { deleteAllWindows(); }

    // The controller, its installer aimed at the installed copy, and the start-up pair with its windows
    // made by other parts beside it.
    VorrinWindow *open()
    {
        VorrinWindow *w = VorrinWindow::instance();
        // Without this the installer would not target the copy under the test home.
        w->updateCheck().installer()->setExecutableFile(executable());
        // The start-up pair is made asynchronously; session and connect are registered only once
        // NewConnect exists.
        EXPECT_TRUE(waitUntil([&] { return !w->NewConnect.isNull(); }));
        windows.insert(QStringLiteral("session"), w->NewSession.data());
        windows.insert(QStringLiteral("connect"), w->NewConnect.data());
        PreferencesWindow *preferences = PreferencesWindow::instance();
        preferences->Show();
        windows.insert(QStringLiteral("preferences"), preferences);
        windows.insert(QStringLiteral("bookmark editor"), editbookmarks::showEditor());
        // The hidden bookmark editor stays open but invisible, so it shows up in openWindows but
        // never in visibleWindows or shownAtStart.
        for (const auto &[name, role] :
            { std::pair { "session dialog", WindowRole::SessionDialog }, std::pair { "about", WindowRole::About },
                std::pair { "hidden bookmark editor", WindowRole::BookmarkEditor } }) {
            auto *window = platform::openWindow<RoleWindow>(role);
            window->setVisible(QLatin1String(name) != QLatin1String("hidden bookmark editor"));
            windows.insert(QString::fromLatin1(name), window);
        }
        return w;
    }

    QStringList visibleWindows() const
    {
        QStringList names;
        // QMap iterates in key order, so names come out sorted; shownAtStart is written in that
        // order.
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            // A QPointer turns null once its window is deleted, so deleted windows drop out of the
            // list.
            if (it.value() && it.value()->isVisible())
                names << it.key();
        }
        return names;
    }

    // The visible ones among the windows above, front to back.
    QStringList stacking() const
    {
        QStringList names;
        // Order follows the window list; windows.key returns an empty name for unregistered
        // widgets such as the update window, which are skipped.
        for (QWidget *w : platform::WindowList::instance().windows()) {
            const QString name = windows.key(w);
            if (!name.isEmpty() && w->isVisible())
                names << name;
        }
        return names;
    }

    QStringList openWindows() const
    {
        QStringList names;
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            // Open means still in the window list, whether shown or hidden.
            if (it.value() && platform::WindowList::instance().contains(it.value()))
                names << it.key();
        }
        return names;
    }

    void offer(const QUrl &url)
    {
        // One above the running version number, so each offer is newer; "9.0.1" is only the text
        // the offer and update window show.
        const int newest = runningVersionNumber(platform::AppVersion::LongVersion().toStdString()) + 1;
        ASSERT_TRUE(database.setRows({ { QString::number(newest), QStringLiteral("9.0.1"), QStringLiteral("0"),
            QStringLiteral("0"), url.toString() } }))
            << database.errorText().toStdString();
    }

    // "Check for Updates..." and its check, up to the offer's answer.
    void requestedCheck()
    {
        app.FileCheckforUpdates_Action();
        // The QPointer lets the wait end even if the check is deleted while the program quits.
        const QPointer<UpdateCheck> check = &VorrinWindow::instance()->updateCheck();
        VorrinWindow::instance()->usercheckingforupdates->fire();
        ASSERT_TRUE(waitUntil([&] { return !check || !check->database()->isReading(); }, 30000));
    }

    App app;
    MariaDbServer database;
    HttpsServer web;
    QMap<QString, QByteArray> installedBefore;
    QMap<QString, QPointer<QWidget>> windows;
    const QStringList shownAtStart { "about", "bookmark editor", "connect", "preferences", "session",
        "session dialog" };
};

TEST_F(UpdateInstallationPeer, AGoodArchiveInstallsFromTheOfferAndTheNewVersionFindsItsPlaceReady)
{
    VorrinWindow *w = open();
    EXPECT_EQ(visibleWindows(), shownAtStart);
    // Listening before the offer lets the launch handler test whether the hand-over is still held
    // at that moment.
    platform::DocumentHandOver handOver(QStringLiteral("TarvelQuenby"));
    ASSERT_EQ(handOver.listen(), platform::DocumentHandOver::Listening::Started);
    offer(web.url("files", "good.zip"));

    AtLaunch atLaunch;
    QObject::connect(w->updateCheck().installer(), &AUC::aboutToLaunch, [&] {
        atLaunch.seen = true;
        atLaunch.visible = visibleWindows();
        atLaunch.open = openWindows();
        atLaunch.settings = readFile(dataFolder() + QStringLiteral("/My Settings")).split('\n');
        // A connection is expected to fail: the old program must have let go of the hand-over
        // before the new one starts.
        QLocalSocket secondLaunch;
        secondLaunch.connectToServer(handOver.socketPath());
        atLaunch.handOverFound = secondLaunch.waitForConnected(500);
        // Were the quitting program to write the settings again, this would reach the file.
        w->tempconnectionhost = QStringLiteral("changed after the launch");
    });
    bool installed = false;
    QObject::connect(w->updateCheck().installer(), &AUC::installed, [&] { installed = true; });

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    // The periodic timer starts the check; the Action answer scripted above picks "Download and
    // Install".
    w->updates_timer->fire();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.isEmpty(); }, 30000));
    auto *window = platform::WindowList::instance().find<downloadupdatewindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Downloading Update"));
    EXPECT_EQ(window->statustext->text(), QStringLiteral("Downloading Tarvel Quenby 9.0.1"));
    EXPECT_TRUE(window->PushButton1->isVisible());
    // The update window must be following the download when the offer's answer returns.
    EXPECT_TRUE(window->Timer1->isRunning());

    // The program quits once the new version runs: the event loop ends here.
    ASSERT_TRUE(waitUntil([&] { return installed; }, 30000));
    ASSERT_TRUE(atLaunch.seen);
    EXPECT_EQ(atLaunch.visible, QStringList());
    // All shown windows are hidden, not closed, except about and preferences, which are gone from
    // the list.
    EXPECT_EQ(atLaunch.open,
        QStringList({ "bookmark editor", "connect", "hidden bookmark editor", "session", "session dialog" }));
    EXPECT_FALSE(atLaunch.handOverFound);
    ASSERT_EQ(atLaunch.settings.size(), 31);
    EXPECT_EQ(atLaunch.settings[12], "5");
    EXPECT_EQ(platform::WindowList::instance().windowCount(), 0);

    // The new version, started by the old one, reports what it found.
    const QString reportPath = home() + QStringLiteral("/relaunched.json");
    const QDeadlineTimer deadline(20000);
    // The relaunched program is a separate process whose report file is polled; blocking the
    // thread is harmless since the event loop has ended.
    while (!QFileInfo::exists(reportPath) && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(reportPath));
    const QJsonObject report = QJsonDocument::fromJson(readFile(reportPath)).object();
    EXPECT_EQ(report.value("program").toString(), executable());
    EXPECT_EQ(report.value("applications").toArray(), QJsonArray { "TarvelQuenby.app" });
    EXPECT_EQ(report.value("data").toArray(), QJsonArray({ "Backups", "My Settings", "Update Server" }));
    const QByteArray settings = report.value("settings").toString().toUtf8();
    // The new version found exactly the settings written before the launch.
    EXPECT_EQ(settings.split('\n'), atLaunch.settings);
    EXPECT_EQ(readFile(dataFolder() + QStringLiteral("/My Settings")), settings);
    EXPECT_FALSE(settings.contains("changed after the launch"));
    // The installed executable now holds the archive's relaunchStub bytes.
    EXPECT_EQ(readFile(executable()), relaunchStub);
}

// Whatever fails, the windows hidden for the installation come back, the document hand-over listens
// again, the installed program stays byte for byte, and the user learns why: by the update window while it
// follows the download, by a message otherwise.
TEST_F(UpdateInstallationPeer, AFailureBringsTheWindowsBackAndSaysWhy)
{
    std::vector<ZipEntry> upward = bundleEntries("TarvelQuenby", relaunchStub);
    // The ../evil entry goes first, so extraction meets it before any regular file.
    upward.insert(upward.begin(), zipFile("../evil", "x"));
    ASSERT_TRUE(writeZip(web.folder() + QStringLiteral("/up.zip"), upward));
    ASSERT_TRUE(writeZip(
        web.folder() + QStringLiteral("/not-a-program.zip"), bundleEntries("TarvelQuenby", "no program at all\n")));
    QUrl plainHttp = web.url("files", "good.zip");
    // Same server and path as the good archive, only without TLS.
    plainHttp.setScheme(QStringLiteral("http"));

    VorrinWindow *w = open();
    platform::DocumentHandOver handOver(QStringLiteral("TarvelQuenby"));
    ASSERT_EQ(handOver.listen(), platform::DocumentHandOver::Listening::Started);
    std::optional<QStringList> visibleAtLaunch;
    // An empty optional means the launch step was never reached, unlike a launch with no visible
    // windows.
    QObject::connect(w->updateCheck().installer(), &AUC::aboutToLaunch, [&] { visibleAtLaunch = visibleWindows(); });
    // About and the preferences, closed for the first installation, are not made again; the others
    // come back in their order.
    const QStringList shownAfter { "bookmark editor", "connect", "session", "session dialog" };
    // The order expected afterwards is the current stacking with the two windows that are not made
    // again removed.
    QStringList stackedAfter = stacking();
    stackedAfter.removeAll(QStringLiteral("about"));
    stackedAfter.removeAll(QStringLiteral("preferences"));

    const QString installFailed = QStringLiteral("The update could not be installed.");
    const QString downloadFailed = QStringLiteral("The update could not be downloaded.");
    const struct
    {
        const char *what;
        QUrl url;
        bool closeWindow;
        // Only the archive whose program cannot start gets as far as the launch.
        bool launched;
        QString message;
    } cases[] = {
        { "a program that cannot be started", web.url("files", "not-a-program.zip"), false, true, installFailed },
        { "a ../ entry", web.url("files", "up.zip"), false, false, installFailed },
        { "a 404 page", web.url("status", "404"), false, false, {} },
        { "a download cut short, its window closed", web.url("truncated", "good.zip"), true, false, downloadFailed },
        { "plain http", plainHttp, false, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        offer(c.url);
        visibleAtLaunch.reset();
        ScriptedDialogs dialogs;
        dialogs.answerMessage(MessageButton::Action);
        // Cases with a message need a second answer; the 404 and plain-http cases report only in
        // the update window, so only the offer is counted.
        if (!c.message.isEmpty())
            dialogs.answerMessage(MessageButton::Action);
        requestedCheck();
        // Closing the window mid-download must still end in a failed installation.
        if (c.closeWindow)
            platform::WindowList::instance().find<downloadupdatewindow>()->close();
        ASSERT_TRUE(waitUntil([&] { return w->updateCheck().installer()->zipstatus == AUC::Failed; }, 30000));
        // The windows come back and the user is told, each on a later turn of the loop.
        waitUntil([&] {
            return visibleWindows() == shownAfter && stacking() == stackedAfter
                && dialogs.messages.size() == (c.message.isEmpty() ? 1 : 2);
        });

        EXPECT_EQ(visibleAtLaunch.has_value(), c.launched);
        if (visibleAtLaunch) {
            EXPECT_EQ(*visibleAtLaunch, QStringList());
        }
        EXPECT_EQ(visibleWindows(), shownAfter);
        EXPECT_EQ(stacking(), stackedAfter);
        ASSERT_EQ(dialogs.messages.size(), c.message.isEmpty() ? 1 : 2);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.messages[1].message, c.message);
            // The explanation begins with the installer's own failure text, so the user sees the
            // same reason as in the update window.
            EXPECT_TRUE(dialogs.messages[1].explanation.startsWith(w->updateCheck().installer()->failure()));
            // The installer's reason is a sentence of its own, also when it ends in a path.
            if (c.message == installFailed) {
                EXPECT_TRUE(
                    dialogs.messages[1].explanation.endsWith(QStringLiteral(". Tarvel Quenby stays as it was.")))
                    << dialogs.messages[1].explanation.toStdString();
                // A reason that already ends in a period must not gain a second one before the
                // closing sentence.
                EXPECT_FALSE(dialogs.messages[1].explanation.contains(QStringLiteral(".. Tarvel")));
            }
        }
        auto *window = platform::WindowList::instance().find<downloadupdatewindow>();
        if (c.closeWindow) {
            EXPECT_EQ(window, nullptr);
        } else {
            ASSERT_NE(window, nullptr);
            // The update window is brought in front of the restored windows and keeps showing the
            // failure.
            EXPECT_EQ(platform::WindowList::instance().frontMost(), window);
            EXPECT_EQ(window->statustext->text(), w->updateCheck().installer()->failure());
            EXPECT_FALSE(window->ProgressBar1->isVisible());
            EXPECT_FALSE(window->Timer1->isRunning());
        }
        QLocalSocket secondLaunch;
        secondLaunch.connectToServer(handOver.socketPath());
        // The hand-over must listen again after each failure, so a later document reaches this
        // program.
        EXPECT_TRUE(secondLaunch.waitForConnected(1000));
        EXPECT_EQ(snapshot(applications()), installedBefore);
        EXPECT_EQ(namesIn(applications()), QStringList { "TarvelQuenby.app" });
        EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/upgrade.zip")));
    }
    // Checked after all cases: the ../ entry was written neither beside the home nor beside the
    // applications.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/evil")));
    EXPECT_FALSE(QFileInfo::exists(applications() + QStringLiteral("/evil")));
}

TEST_F(UpdateInstallationPeer, CancelInTheUpdateWindowStopsTheDownloadAndInstallsNothing)
{
    // Random bytes do not shrink in the zip: the slow route takes many seconds to send them.
    QByteArray noise(600 << 10, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    ASSERT_TRUE(writeZip(web.folder() + QStringLiteral("/big.zip"), bundleEntries("TarvelQuenby", noise)));
    offer(web.url("slow", "big.zip"));
    VorrinWindow *w = open();
    bool installing = false;
    QObject::connect(w->updateCheck().installer(), &AUC::aboutToInstall, [&] { installing = true; });

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    requestedCheck();
    auto *window = platform::WindowList::instance().find<downloadupdatewindow>();
    ASSERT_NE(window, nullptr);
    // Waiting for progress proves the download has started before Cancel; the bar's maximum is the
    // byte count the installer expects.
    ASSERT_TRUE(waitUntil([&] { return window->ProgressBar1->value() > 0; }, 20000));
    EXPECT_EQ(window->ProgressBar1->maximum(), w->updateCheck().installer()->zipbytes);

    window->PushButton1->click();
    // Cancel closes the update window and marks the installer failed before click returns.
    EXPECT_EQ(platform::WindowList::instance().find<downloadupdatewindow>(), nullptr);
    EXPECT_EQ(w->updateCheck().installer()->zipstatus, AUC::Failed);
    // The server logging the closed connection shows the download itself stopped, not just the
    // window.
    ASSERT_TRUE(waitUntil([&] { return web.events().contains("closed /slow/big.zip"); }, 10000))
        << web.events().join(", ").toStdString();
    // Extra time for any late step that could still start the installation.
    QTest::qWait(500);
    EXPECT_FALSE(installing);
    EXPECT_EQ(dialogs.messages.size(), 1);
    // With nothing hidden for the install, the start-up windows stay as they were.
    EXPECT_EQ(visibleWindows(), shownAtStart);
    EXPECT_EQ(snapshot(applications()), installedBefore);
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/upgrade.zip")));
}

} // namespace
