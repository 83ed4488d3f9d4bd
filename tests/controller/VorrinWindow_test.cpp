#include "controller/Settings.h"
#include "controller/SettingsFile.h"
#include "controller/UpdateCheck.h"
#include "controller/VorrinWindow.h"
#include "platform/Folders.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "support/DataFiles.h"
#include "support/ProgramWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"
#include "update/AUC.h"
#include "update/UpdateDatabase.h"
#include "update/UpdateTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

QString dataFolder()
{
    return platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
}

// The settings file's lines, as text that a failure prints readably.
std::vector<std::string> settingsLines()
{
    std::vector<std::string> result;
    for (const QByteArray &line : settingsOnDisk())
        result.push_back(line.toStdString());
    return result;
}

QList<QByteArray> settingsWithStartUp(const QByteArray &token)
{
    return blankSettings({ { 16, token } });
}

// Opens the controller as start-up does, counting the connection pairs its open event asks for and
// what the accessor returns meanwhile.
struct OpenedController
{
    VorrinWindow *window = nullptr;
    int pairRequests = 0;
    VorrinWindow *accessorDuringOpen = nullptr;
    QMetaObject::Connection watch;

    OpenedController()
    {
        watch = QObject::connect(&platform::WindowList::instance(), &platform::WindowList::changed, [this] {
            auto *opening = platform::WindowList::instance().find<VorrinWindow>();
            if (!opening || opening == window)
                return;
            window = opening;
            QObject::connect(opening, &VorrinWindow::connectionPairRequested, [this] {
                ++pairRequests;
                accessorDuringOpen = VorrinWindow::instance();
            });
        });
        EXPECT_EQ(VorrinWindow::instance(), window);
        QObject::disconnect(watch);
    }
};

class VorrinWindowTest : public ::testing::Test
{
protected:
    App app;

    // Each start is a first start unless the case writes a settings file.
    void SetUp() override { QDir(dataFolder()).removeRecursively(); }

    void TearDown() override
    {
        if (auto *open = platform::WindowList::instance().find<VorrinWindow>())
            open->close();
    }
};

TEST_F(VorrinWindowTest, FirstStartMakesTheFoldersAndAsksForAConnection)
{
    OpenedController opened;
    VorrinWindow *w = opened.window;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(QFileInfo(dataFolder() + QStringLiteral("/Backups")).isDir());
    EXPECT_EQ(w->prefs_BookmarksFile, QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks"));
    StoredSettings others = *w;
    others.prefs_BookmarksFile.clear();
    // The start-up session window keeps its size and column widths in the controller.
    for (StoredSetting sessionValue : { &StoredSettings::sessionwinwidth, &StoredSettings::sessionwinheight,
             &StoredSettings::sessioncolumn1width, &StoredSettings::sessioncolumn2width,
             &StoredSettings::sessioncolumn3width, &StoredSettings::sessioncolumn4width })
        others.*sessionValue = QString();
    EXPECT_EQ(others, StoredSettings());
    EXPECT_EQ(opened.pairRequests, 1);
    EXPECT_EQ(opened.accessorDuringOpen, w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(1, 1));
    EXPECT_NE(w->updateCheck().installer(), nullptr);
    EXPECT_EQ(w->updateCheck().installer()->parent(), &w->updateCheck());
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
}

TEST_F(VorrinWindowTest, OnlyTheNewConnectionTokenOrNothingOpensAConnectionAtStart)
{
    const struct
    {
        QByteArray token;
        int pairs;
    } cases[] = {
        { "OnStartup:NewConnection", 1 },
        { "ONSTARTUP:newconnection", 1 },
        { "", 1 },
        { "OnStartUp:ShowBookmarks", 0 },
        { "OnStartUp:Off", 0 },
        { "OnStartup:NewConnection2", 0 },
    };
    for (const auto &c : cases) {
        writeSettingsFile(settingsWithStartUp(c.token));
        OpenedController opened;
        EXPECT_EQ(opened.pairRequests, c.pairs) << c.token.constData();
        opened.window->close();
    }
}

TEST_F(VorrinWindowTest, TheAccessorMakesOneControllerUntilItCloses)
{
    VorrinWindow *first = VorrinWindow::instance();
    EXPECT_EQ(VorrinWindow::instance(), first);
    int controllers = 0;
    for (QWidget *window : platform::WindowList::instance().windows())
        controllers += dynamic_cast<VorrinWindow *>(window) ? 1 : 0;
    EXPECT_EQ(controllers, 1);
    EXPECT_EQ(first->LaunchTotal, QString());

    // Each start reads what the last quit wrote and counts itself.
    const QList<QString> counts = { QStringLiteral("1"), QStringLiteral("2") };
    for (const QString &expected : counts) {
        QPointer<VorrinWindow> closing = VorrinWindow::instance();
        closing->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closing.isNull());
        EXPECT_EQ(VorrinWindow::instance()->LaunchTotal, expected);
    }
}

// A stand-in for a session window: it stores its column width into the controller as it closes.
class ClosingSession : public platform::Window<QWidget>
{
public:
    platform::WindowRole windowRole() const override { return platform::WindowRole::Session; }
    void Event_Close() override { VorrinWindow::instance()->sessioncolumn1width = QStringLiteral("123"); }
};

TEST_F(VorrinWindowTest, QuitWritesThirtyLinesInTheirOrderAfterTheSessionsClosed)
{
    VorrinWindow *w = VorrinWindow::instance();
    // The start-up session window goes first, so the stand-in below is the one whose close counts.
    if (QWidget *startUpSession = w->NewSession)
        startUpSession->close();
    w->tempconnectionhost = QStringLiteral("host");
    w->tempconnectionusername = QStringLiteral("user");
    w->tempconnectionpasswrd = QStringLiteral("pässword");
    w->tempconnectiontype = QStringLiteral("SFTP");
    w->tempconnectionport = QStringLiteral("21");
    w->sessionwinwidth = QStringLiteral("640");
    w->sessionwinheight = QStringLiteral("480");
    w->sessioncolumn2width = QStringLiteral("c2");
    w->sessioncolumn3width = QStringLiteral("c3");
    w->sessioncolumn4width = QStringLiteral("c4");
    w->tempconnectioninitialpath = QStringLiteral("/pub");
    w->SkipVersionNumber = QStringLiteral("105");
    w->MyCurrentPreferencesPagePanel = QStringLiteral("2");
    w->prefs_OnStartUp = QStringLiteral("OnStartUp:Off");
    w->prefs_DownloadFolder = QStringLiteral("DownloadFolder:DesktopFolder");
    w->prefs_ShowDownloadInFinder = QStringLiteral("ShowDownloadInFinder:On");
    w->prefs_UploadInvisibleFiles = QStringLiteral("UploadInvisibleFiles:Off");
    w->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    w->prefs_EnableRestore = QStringLiteral("EnableRestore:On");
    w->prefs_RestoreMaxFiles = QStringLiteral("7");
    w->prefs_RestoreIgnoreFilesLargerThan = QStringLiteral("RestoreIgnoreFilesLargerThan:On");
    w->prefs_CheckForUpdates = QStringLiteral("EnableUpdates:Off");
    w->prefs_UpdateNotifications = QStringLiteral("UpdateNotifications:Major");
    w->prefs_KeepConnectionsAlive = QStringLiteral("KeepConnectionsAlive:On");
    w->prefs_UsePassiveMode = QStringLiteral("UsePassiveMode:Off");
    w->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
    w->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:On");
    platform::openWindow<ClosingSession>();

    ASSERT_TRUE(platform::OrderlyQuit::run());

    const std::vector<std::string> expected = {
        "host",
        "p\xc3\xa4ssword",
        "21",
        "user",
        "SFTP",
        "480",
        "640",
        "123",
        "c2",
        "c3",
        "c4",
        "/pub",
        "",
        "105",
        "2",
        "OnStartUp:Off",
        "DownloadFolder:DesktopFolder",
        "ShowDownloadInFinder:On",
        "UploadInvisibleFiles:Off",
        "ServerNotifications:Self",
        "EnableRestore:On",
        "7",
        "RestoreIgnoreFilesLargerThan:On",
        "EnableUpdates:Off",
        "UpdateNotifications:Major",
        "KeepConnectionsAlive:On",
        "UsePassiveMode:Off",
        ":Tarvel Quenby Data:Tarvel Quenby Bookmarks",
        "ConfirmBeforeRemovingFiles:Off",
        "ConfirmBeforeReplacingFiles:On",
    };
    EXPECT_EQ(settingsLines(), expected);
}

TEST_F(VorrinWindowTest, QuitWritesTheSettingsEvenWhenNothingChanged)
{
    writeSettingsFile({ "host", "", "", "", "FTP", "", "", "", "", "", "", "", "9" });
    VorrinWindow::instance();
    ASSERT_TRUE(platform::OrderlyQuit::run());
    const std::vector<std::string> lines = settingsLines();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[0], "host");
    EXPECT_EQ(lines[12], "10");
    EXPECT_EQ(lines[27], ":Tarvel Quenby Data:Tarvel Quenby Bookmarks");
}

TEST_F(VorrinWindowTest, AFullBookmarksPathIsKept)
{
    writeSettingsFile(blankSettings({ { 28, "/home/someone/My Bookmarks.kvb" } }));
    EXPECT_EQ(VorrinWindow::instance()->prefs_BookmarksFile, QStringLiteral("/home/someone/My Bookmarks.kvb"));
}

TEST_F(VorrinWindowTest, UpdateDatabaseIsReadyButNotRead)
{
    const UpdateDatabase *database = VorrinWindow::instance()->updateCheck().database();
    ASSERT_NE(database, nullptr);
    // The built-in server on the client's default port, until an "Update Server" file names another.
    EXPECT_EQ(database->server(), UpdateServer::builtIn());
    EXPECT_EQ(database->server().port, 0);
    EXPECT_FALSE(database->isReading());

    QFile file(dataFolder() + QStringLiteral("/Update Server"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("host=db.example\nport=3307\n");
    file.close();
    VorrinWindow::instance()->close();
    database = VorrinWindow::instance()->updateCheck().database();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->server().host, QStringLiteral("db.example"));
    EXPECT_EQ(database->server().port, 3307);
    EXPECT_FALSE(database->isReading());
}

TEST_F(VorrinWindowTest, TimersStartAsTheControllerIsMade)
{
    writeSettingsFile(settingsWithStartUp("OnStartUp:Off"));
    VorrinWindow *w = VorrinWindow::instance();
    const struct
    {
        const char *name;
        platform::Timer *timer;
        int period;
        int mode;
    } timers[] = {
        { "NewConnectWindowTimer", w->NewConnectWindowTimer, 10, platform::Timer::Off },
        { "usercheckingforupdates", w->usercheckingforupdates, 900, platform::Timer::Off },
        { "updates_timer", w->updates_timer, 8000, platform::Timer::Multiple },
        { "Timer1", w->Timer1, 100, platform::Timer::Multiple },
    };
    for (const auto &t : timers) {
        EXPECT_EQ(t.timer->period(), t.period) << t.name;
        EXPECT_EQ(t.timer->mode(), t.mode) << t.name;
    }
}

TEST_F(VorrinWindowTest, PeriodicChecksComeEveryTenMinutesAfterTheFirst)
{
    VorrinWindow *w = VorrinWindow::instance();
    w->updates_timer->fire();
    EXPECT_EQ(w->updates_timer->period(), 600000);
    EXPECT_EQ(w->updates_timer->mode(), platform::Timer::Multiple);
    w->updates_timer->fire();
    EXPECT_EQ(w->updates_timer->period(), 600000);

    w->Timer1->fire();
    EXPECT_EQ(w->Timer1->period(), 2000);
    EXPECT_EQ(w->Timer1->mode(), platform::Timer::Multiple);
}

TEST_F(VorrinWindowTest, AUserCheckForgetsTheSkippedVersionAndKeepsTheUpdateSetting)
{
    VorrinWindow *w = VorrinWindow::instance();
    UpdateCheck &check = w->updateCheck();
    w->SkipVersionNumber = QStringLiteral("120");
    w->prefs_CheckForUpdates = QStringLiteral("EnableUpdates:Off");
    // A first check the user asked for tells that nothing is newer.
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    w->usercheckingforupdates->setMode(platform::Timer::Multiple);
    w->usercheckingforupdates->fire();
    UpdateTable upToDate;
    upToDate.read = true;
    check.tableRead(upToDate);
    ASSERT_EQ(dialogs.messages.size(), 1);
    ASSERT_TRUE(check.notifiedofupdate());
    ASSERT_FALSE(check.userisrequestingupdatecheck());

    w->SkipVersionNumber = QStringLiteral("120");
    w->usercheckingforupdates->setMode(platform::Timer::Multiple);
    w->usercheckingforupdates->fire();

    EXPECT_EQ(w->SkipVersionNumber, QStringLiteral("0"));
    EXPECT_FALSE(check.notifiedofupdate());
    EXPECT_TRUE(check.userisrequestingupdatecheck());
    EXPECT_EQ(w->prefs_CheckForUpdates, QStringLiteral("EnableUpdates:Off"));
    EXPECT_EQ(w->usercheckingforupdates->mode(), platform::Timer::Off);
}

// The bytes, the size and the type of what the settings path names, through links, so a rewrite shows.
std::string settingsPathState()
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(settingsPath()).constData(), &info) != 0)
        return "missing";
    QByteArray head;
    if (S_ISREG(info.st_mode))
        head = readFile(settingsPath()).left(64);
    return std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_size) + " " + head.toStdString();
}

// A "My Settings" that the reader refuses at start (a pipe, a device, a link to either, thirty lines that do
// not end within the bound) was written over at quit and after the preferences' OK, its values lost without a
// word on screen. It is never written in that run, and the user is told once, with its path and the reason.
TEST_F(VorrinWindowTest, ASettingsFileRefusedAtStartIsToldOnceAndNeverWritten)
{
    QDir().mkpath(dataFolder());
    QTemporaryDir elsewhere;
    const QString pipe = elsewhere.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A device of the case's own (only root makes one), so a writer that replaced it harms nothing else.
    const QString device = elsewhere.filePath(QStringLiteral("zero"));
    const bool hasDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;

    struct Case
    {
        const char *what;
        std::function<void()> make;
        QString why;
    };
    const QString notRegular = QStringLiteral("it is not a regular file");
    std::vector<Case> cases = {
        { "a pipe", [] { ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0); }, notRegular },
        { "a link to a pipe", [&] { ASSERT_TRUE(QFile::link(pipe, settingsPath())); }, notRegular },
        { "a folder", [] { ASSERT_TRUE(QDir().mkdir(settingsPath())); }, notRegular },
        { "a line longer than the bound",
            [] { writeFile(settingsPath(), "host\n" + QByteArray(SettingsFile::MaxSize, 'x') + "\n"); },
            QStringLiteral("it is larger than %1 bytes").arg(SettingsFile::MaxSize) },
    };
    if (hasDevice)
        cases.push_back(
            { "a link to a device", [&] { ASSERT_TRUE(QFile::link(device, settingsPath())); }, notRegular });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.make());
        const std::string before = settingsPathState();
        ScriptedDialogs dialogs;
        dialogs.answerMessage(platform::MessageButton::Action);
        QPointer<VorrinWindow> w = VorrinWindow::instance();
        EXPECT_EQ(w->prefs_BookmarksFile, QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks"));
        EXPECT_TRUE(waitUntil([&] { return dialogs.messages.size() == 1; }, 5000));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(
            dialogs.messages[0].message, QStringLiteral("Your settings could not be read, and will not be saved."));
        EXPECT_EQ(dialogs.messages[0].explanation,
            QStringLiteral("The file \u201c%1\u201d was not read: %2. Tarvel Quenby starts with its default settings "
                           "and leaves the file as it is.")
                .arg(settingsPath(), c.why));

        // Neither the preferences' OK nor the quit writes it.
        w->prefs_EnableRestore = QStringLiteral("EnableRestore:On");
        EXPECT_FALSE(Settings::applyPreferences(Settings::current()));
        // The quit's closing order; a quit's own exit would end the waits of the next case at once.
        closeWindowsControllerLast(w);
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(settingsPathState(), before);
        EXPECT_EQ(dialogs.messages.size(), 1);
        QFileInfo(settingsPath()).isDir() ? QDir().rmdir(settingsPath()) : QFile::remove(settingsPath());
    }
}

// A settings file made larger by lines after the thirtieth, which are never read, is read as the reader reads
// any file: its thirty values, and the quit writes them back as thirty lines.
TEST_F(VorrinWindowTest, AnOversizedSettingsFileGivesItsThirtyLines)
{
    QList<QByteArray> lines = blankSettings({ { 1, "kept.example.org" }, { 13, "4" }, { 16, "OnStartUp:Off" } });
    lines.append(QByteArray(SettingsFile::MaxSize, 'x'));
    writeSettingsFile(lines);
    VorrinWindow *w = VorrinWindow::instance();
    EXPECT_EQ(w->tempconnectionhost, QStringLiteral("kept.example.org"));
    EXPECT_EQ(w->LaunchTotal, QStringLiteral("5"));
    ASSERT_TRUE(platform::OrderlyQuit::run());
    const std::vector<std::string> written = settingsLines();
    ASSERT_EQ(written.size(), 30);
    EXPECT_EQ(written[0], "kept.example.org");
    EXPECT_EQ(written[12], "5");
}

// Writes that a kill or a crash cut short before their rename left hidden copies beside the data files, some
// holding every bookmark with its password: the next start removes those of the writer's own pattern from the
// data folder, the backups folder and the bookmarks file's folder.
TEST_F(VorrinWindowTest, TheStartRemovesCopiesThatWritesCutShortLeft)
{
    QTemporaryDir bookmarksFolder;
    const QString bookmarks = bookmarksFolder.filePath(QStringLiteral("Work.kvb"));
    writeSettingsFile(blankSettings({ { 16, "OnStartUp:Off" }, { 28, bookmarks.toUtf8() } }));
    const QStringList leftovers = { dataFolder() + QStringLiteral("/.tq-save-a1B2c3"),
        dataFolder() + QStringLiteral("/Backups/.tq-save-ZZ9zz9"),
        bookmarksFolder.filePath(QStringLiteral(".tq-save-Qw3rty")) };
    for (const QString &path : leftovers)
        writeFile(path, "1\nHome\nftp.example.org\nann\nsecret\n21\nFTP\n\n");
    // Not the writer's: another name, and a folder the program does not write to.
    QTemporaryDir other;
    const QStringList kept
        = { dataFolder() + QStringLiteral("/.tq-save-notmine"), other.filePath(QStringLiteral(".tq-save-a1B2c3")) };
    for (const QString &path : kept)
        writeFile(path, "x");

    VorrinWindow::instance();
    for (const QString &path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Downloads killed with the program where their file could not be made without a name left hidden partial
// files: the next start removes those of the download's pattern from the places the program downloads to
// (Downloads, the Desktop, Documents) and from the backup copies' batch folders. A partial file that a
// running download holds (here this process's lock), another name and another folder keep theirs.
TEST_F(VorrinWindowTest, TheStartRemovesWhatDownloadsCutShortLeft)
{
    const QString home = QDir::homePath();
    const QStringList leftovers = { home + QStringLiteral("/Downloads/.tqpart-a1B2c3"),
        home + QStringLiteral("/Desktop/.tqpart-ZZ9zz9"), home + QStringLiteral("/Documents/.tqpart-000000"),
        dataFolder() + QStringLiteral("/Backups/Backup 2024-03-14 10.00.00/.tqpart-Qw3rty") };
    for (const QString &path : leftovers)
        writeFile(path, "half a download");
    QTemporaryDir other;
    const QString held = home + QStringLiteral("/Downloads/.tqpart-LiVe00");
    const QStringList kept = { held, home + QStringLiteral("/Downloads/.tqpart-notmine"),
        other.filePath(QStringLiteral(".tqpart-a1B2c3")) };
    for (const QString &path : kept)
        writeFile(path, "x");
    QFile live(held);
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);

    VorrinWindow::instance();
    for (const QString &path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

} // namespace
