#include "controller/VorrinWindow.h"

#include "connect/BookmarksFile.h"
#include "connect/ConnectWin.h"
#include "controller/AppState.h"
#include "controller/BookmarkExport.h"
#include "controller/DataPaths.h"
#include "controller/SettingTokens.h"
#include "controller/Settings.h"
#include "controller/SettingsFile.h"
#include "controller/UpdateCheck.h"
#include "controller/UpdateInstallation.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "platform/ColonPath.h"
#include "platform/ConsoleNote.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/LeftoverFiles.h"
#include "platform/MenuItem.h"
#include "platform/TextFileWriter.h"
#include "platform/WindowList.h"
#include "preferences/PreferencesWindow.h"
#include "session/BackupBatch.h"
#include "session/SessionWin.h"
#include "update/UpdateServer.h"
#include "update/downloadupdatewindow.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

namespace {

constexpr int FirstUpdateCheckMs = 8000;
constexpr int UpdateCheckIntervalMs = 600000;
constexpr int FirstBookmarksReloadMs = 100;
constexpr int BookmarksReloadIntervalMs = 2000;

void showPreferences()
{
    PreferencesWindow::instance()->Show();
}

} // namespace

VorrinWindow::VorrinWindow()
    : NewConnectWindowTimer(new platform::Timer(this, 10, platform::Timer::Off))
    , usercheckingforupdates(new platform::Timer(this, 900, platform::Timer::Off))
    , updates_timer(new platform::Timer(this, FirstUpdateCheckMs, platform::Timer::Multiple))
    , Timer1(new platform::Timer(this, FirstBookmarksReloadMs, platform::Timer::Multiple))
    , m_bookmarksMenu({ [this] { return mybookmarkcount; }, [this] { ExportBookmarks(); } })
    , m_updateCheck(new UpdateCheck(*this))
    , m_updateInstallation(new UpdateInstallation(*this, *m_updateCheck))
{
    setWindowTitle(QStringLiteral("VorrinWindow"));
    resize(600, 400);
    NewConnectWindowTimer->setAction([this] { NewConnectWindowTimer_Action(); });
    usercheckingforupdates->setAction([this] { usercheckingforupdates_Action(); });
    updates_timer->setAction([this] { updates_timer_Action(); });
    Timer1->setAction([this] { Timer1_Action(); });
    // Read again before the menu shows too: an edit of the file shows at its next opening, not two seconds later.
    if (auto *menu = dynamic_cast<BookmarkMenuClass *>(AppState::BookmarksMenu())) {
        menu->setUpdate([controller = QPointer<VorrinWindow>(this)] {
            if (controller)
                controller->get_bookmarks();
        });
    }
}

VorrinWindow *VorrinWindow::instance()
{
    return platform::singleInstance<VorrinWindow>();
}

void VorrinWindow::Event_Open()
{
    Settings::controllerOpened(*this);
    resize(1, 1);
    read_prefs();
    // Nothing connects here: each check reads the table on a thread of its own.
    m_updateCheck->useServer(UpdateServer::fromFile(platform::ColonPath::resolve(DataPaths::UpdateServerFile)));
    if (SettingTokens::opensConnectionAtStart(prefs_OnStartUp))
        instance()->new_connectwin_sessionwin();
    m_updateInstallation->follow(*m_updateCheck->installer());
}

void VorrinWindow::Event_Close()
{
    // The windows that close after it read every setting's default.
    Settings::controllerClosed(*this);
    // A pair still waiting for its connect window is dropped: that window would ask for a new controller.
    NewConnectWindowTimer->setMode(platform::Timer::Off);
    m_updateCheck->finishReading();
    // A failure is said on stderr: at quit no window is left to say it.
    if (m_writesSettingsAtClose)
        static_cast<void>(write_prefs());
}

bool VorrinWindow::Event_KeyDown(QKeyEvent *event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier) && event->key() == Qt::Key_Comma)
        showPreferences();
    return false;
}

void VorrinWindow::keyPressEvent(QKeyEvent *event)
{
    Event_KeyDown(event);
    QWidget::keyPressEvent(event);
}

void VorrinWindow::new_connectwin_sessionwin()
{
    emit connectionPairRequested();
    AppState *app = AppState::instance();
    ++app->SessionWindowIDManager;
    ++app->ConnectWindowIDManager;
    NewSession = platform::openWindow<SessionWin>();
    NewConnectWindowTimer->setMode(platform::Timer::Multiple);
}

void VorrinWindow::openHandedOver(const ConnectionDetails &details)
{
    if (NewConnectWindowTimer->mode() != platform::Timer::Off)
        NewConnectWindowTimer->fire();
    bhost = details.host;
    busername = details.username;
    bpassword = details.password;
    bport = details.port;
    bFTP = details.type;
    binitialpath = details.initialPath;
    imabookmark = true;
    new_connectwin_sessionwin();
}

void VorrinWindow::NewConnectWindowTimer_Action()
{
    // A hand-over connects inside this construction, while both identifiers are still 0: it starts
    // the front-most session window without one, which is this pair's.
    NewConnect = platform::openWindow<ConnectWin>();
    connect(NewConnect, &ConnectWin::newConnectionRequested, this, &VorrinWindow::new_connectwin_sessionwin);
    connect(NewConnect, &ConnectWin::preferencesRequested, this, &showPreferences);
    const AppState *app = AppState::instance();
    NewConnect->MyWindowID = app->ConnectWindowIDManager;
    NewConnect->MySessionWindowID = app->SessionWindowIDManager;
    if (NewSession) {
        NewSession->MyWindowID = app->SessionWindowIDManager;
        NewSession->MyConnectWindowID = app->ConnectWindowIDManager;
    }
    NewConnectWindowTimer->setMode(platform::Timer::Off);
}

void VorrinWindow::read_prefs()
{
    // Without them the settings read as missing, and every write into them says why it failed.
    if (!DataPaths::makeFolders())
        platform::consoleNote(QStringLiteral("The data folders could not be made in \u201c%1\u201d.")
                                  .arg(platform::Folders::preferences()));
    QString problem;
    if (!SettingsFile::read(platform::ColonPath::resolve(DataPaths::SettingsFile), *this, &problem)
        && !problem.isEmpty()) {
        // Written over, the file would lose the user's values for the defaults without a word.
        m_unreadSettings = problem;
        platform::consoleNote(problem + QStringLiteral(" The settings start from their defaults and are not saved."));
        // Once the program runs: a message inside the start would let timers and hand-overs in too early.
        QTimer::singleShot(0, this, [this] { tellSettingsUnread(); });
    }
    if (prefs_BookmarksFile.isEmpty())
        prefs_BookmarksFile = DataPaths::DefaultBookmarksFile;
    removeLeftovers();
}

void VorrinWindow::tellSettingsUnread()
{
    platform::MessageBox box;
    box.message = QStringLiteral("Your settings could not be read, and will not be saved.");
    box.explanation = m_unreadSettings
        + QStringLiteral(" Tarvel Quenby starts with its default settings and leaves the file as it is.");
    platform::Dialogs::instance().showMessage(box);
}

void VorrinWindow::removeLeftovers()
{
    const QString data = platform::ColonPath::resolve(DataPaths::DataFolder);
    QStringList folders { data, platform::ColonPath::resolve(DataPaths::BackupsFolder) };
    const QString bookmarks = platform::ColonPath::resolve(prefs_BookmarksFile);
    if (!bookmarks.isEmpty())
        folders.append(QFileInfo(bookmarks).absolutePath());
    folders.removeDuplicates();
    for (const QString &folder : std::as_const(folders))
        platform::TextFileWriter::removeLeftovers(folder);
    // Downloads cut short where their file could not be made without a name, in the places the Download
    // command, the drag and the opening of a row fill; and backup copies cut short.
    QStringList downloads = platform::Folders::downloadPlaces();
    downloads.removeDuplicates();
    for (const QString &folder : std::as_const(downloads))
        platform::LeftoverFiles::removeUnlocked(folder, ftpkit::FTPDownloadTarget::PartialPrefix);
    BackupBatch::removeLeftovers(platform::ColonPath::resolve(DataPaths::BackupsFolder));
}

platform::WriteResult VorrinWindow::write_prefs()
{
    const QString path = platform::ColonPath::resolve(DataPaths::SettingsFile);
    if (!m_unreadSettings.isEmpty()) {
        platform::consoleNote(
            QStringLiteral("The settings were not saved to \u201c%1\u201d: it was not read at start.").arg(path));
        return platform::WriteResult::failed(m_unreadSettings);
    }
    const platform::WriteResult written = SettingsFile::write(path, *this);
    if (!written)
        platform::consoleNote(
            QStringLiteral("The settings could not be saved to \u201c%1\u201d: %2.").arg(path, written.why()));
    return written;
}

void VorrinWindow::usercheckingforupdates_Action()
{
    // One run per request, even when a prompt below waits for the user meanwhile.
    usercheckingforupdates->setMode(platform::Timer::Off);
    // The window is not made only to be closed.
    if (auto *window = platform::WindowList::instance().find<downloadupdatewindow>()) {
        window->setDownloadAppearance();
        window->close();
    }
    m_updateCheck->startAsked();
}

void VorrinWindow::updates_timer_Action()
{
    check_for_updates();
    if (updates_timer->period() == FirstUpdateCheckMs)
        updates_timer->setPeriod(UpdateCheckIntervalMs);
}

void VorrinWindow::Timer1_Action()
{
    if (Timer1->period() == FirstBookmarksReloadMs)
        Timer1->setPeriod(BookmarksReloadIntervalMs);
    get_bookmarks();
}

void VorrinWindow::get_bookmarks()
{
    platform::MenuItem *menu = AppState::BookmarksMenu();
    if (!menu)
        return;
    const QString path = BookmarksFile::path(prefs_BookmarksFile);
    // A file read every 2 seconds whether or not it changed kept a core busy when large; and one read whole, near
    // its bound some 340,000 bookmarks, held the window for seconds: only the bookmarks the menu shows are read.
    if (m_bookmarksStamp.changed(path)) {
        ++m_bookmarksReadings;
        const BookmarksFile::Bookmarks bookmarks
            = BookmarksFile::readFirst(path, BookmarksMenuBuilder::MaxBookmarkEntries);
        // A file that cannot be read leaves the count of the last reading, and the commands with it.
        if (bookmarks.reading == BookmarksFile::Reading::Read)
            mybookmarkcount = bookmarks.count;
        if (!bookmarks.problem.isEmpty())
            platform::consoleNote(bookmarks.problem);
        m_menuBookmarks = bookmarks.records;
    }
    // Also unchanged: the builder lets go of entries whose command has ended, and leaves the rest alone.
    m_bookmarksMenu.build(*menu, m_menuBookmarks);
}

void VorrinWindow::ExportBookmarks()
{
    BookmarkExport::run(prefs_BookmarksFile);
}

void VorrinWindow::check_for_updates()
{
    m_updateCheck->start();
}
