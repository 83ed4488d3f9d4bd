/*
 * Runs menu commands through the whole program fixture, by key presses in a session window or by
 * choosing entries. It checks the windows, saved settings and browser requests they leave behind.
 * makePair asks the controller for a connect and session window pair and fires its timer at once,
 * so the pair exists before the test goes on. Tests that quit run the real event loop, with a
 * 20-second timer that exits with code 1, so a hang fails rather than blocks. UrlRecorder takes
 * over the http and https handlers while it lives, so links are recorded instead of opened.
 */
#include "connect/ConnectWin.h"
#include "controller/MakerSite.h"
#include "platform/AppVersion.h"
#include "platform/DateText.h"
#include "platform/DocumentHandOver.h"
#include "platform/OrderlyQuit.h"
#include "preferences/PreferencesWindow.h"
#include "shell/ProgramFixture.h"
#include "shell/about.h"
#include "support/QtPrinters.h"
#include "update/downloadupdatewindow.h"
#include "version.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// Takes the place of the browser: records every address the program asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the named method with the QUrl. It must be a slot, hence Q_OBJECT and
    // the moc include at the end of the file.
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // The handlers are unset on destruction, so no later test calls into a destroyed recorder.
    ~UrlRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QStringList opened;

public slots:
    void open(const QUrl &url) { opened.append(url.toString()); }
};

const QByteArray Listing
    = ScriptedFtpServer::listingLine("sub", 4096, true) + ScriptedFtpServer::listingLine("readme.txt", 120);

class MenuCommandsTest : public ProgramFixture
{
protected:
    // Fires the controller's timer by hand, so the connect window exists before NewConnect, the
    // window just made, is returned.
    ConnectWin *makePair()
    {
        controller->new_connectwin_sessionwin();
        controller->NewConnectWindowTimer->fire();
        return controller->NewConnect;
    }

    // Activates the session and focuses its file list first, so the shortcut goes through that
    // window's menus; Control stands for Command on macOS.
    static void pressInSession(SessionWin *session, Qt::Key key)
    {
        session->activateWindow();
        session->FileList->setFocus();
        QTest::keyClick(session->FileList, key, Qt::ControlModifier);
    }

    // The first window of the host type, or null when there is none, since value(0) on an empty
    // list returns a default.
    platform::MenuHost *host() { return windowsOf<platform::MenuHost>().value(0); }
};

TEST_F(MenuCommandsTest, QuitClosesEverySessionAndWritesTheWidthsTheyStored)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startListing(server, Listing));
    ConnectWin *firstConnect = makePair();
    ConnectWin *secondConnect = makePair();
    ASSERT_TRUE(firstConnect && secondConnect);
    QList<SessionWin *> sessions = windowsOf<SessionWin>();
    ASSERT_EQ(sessions.size(), 2);
    SessionWin *shown = sessions.at(0);
    SessionWin *hidden = sessions.at(1);
    // Different widths for the two sessions, so the saved settings show which session closed last.
    shown->FileList->setColumnWidths(QStringLiteral("200,90,110,100"));
    hidden->FileList->setColumnWidths(QStringLiteral("150,80,120,60"));
    hidden->hide();
    secondConnect->hide();
    // Read back after setting, because the list may not keep exactly the widths asked for.
    const QList<int> lastClosedWidths = hidden->FileList->actualColumnWidths();
    ASSERT_NE(lastClosedWidths, shown->FileList->actualColumnWidths());

    // Hidden windows go to the back of the list, so the hidden session closes last and its widths stay.
    QList<QPointer<QWidget>> connectWindows { firstConnect, secondConnect };
    bool connectWindowsHiddenFirst = false;
    // QPointer turns null when a connect window is deleted. When the shown session is destroyed,
    // this records whether every connect window is already gone or hidden.
    QObject::connect(shown, &QObject::destroyed, [&] {
        connectWindowsHiddenFirst = std::all_of(connectWindows.begin(), connectWindows.end(),
            [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
    });
    // Queued so the key is pressed once exec() is running; a clean quit then ends the loop with 0.
    QTimer::singleShot(0, [&] { pressInSession(shown, Qt::Key_Q); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_TRUE(connectWindowsHiddenFirst);
    EXPECT_TRUE(windowsOf<SessionWin>().isEmpty());
    EXPECT_TRUE(windowsOf<ConnectWin>().isEmpty());
    EXPECT_EQ(windowsOf<VorrinWindow>().size(), 0);
    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(lines.at(7 + column), QByteArray::number(lastClosedWidths.at(column))) << column;
}

TEST_F(MenuCommandsTest, CommandNFromASessionWindowMakesANewPair)
{
    makePair();
    SessionWin *session = windowsOf<SessionWin>().value(0);
    ASSERT_TRUE(session);
    windowsOf<ConnectWin>().value(0)->hide();
    // With the connect window hidden, Command-N still has to come through the session window's own
    // menus.
    pressInSession(session, Qt::Key_N);
    EXPECT_EQ(windowsOf<SessionWin>().size(), 2);
    // The session appears at once, while the connect window appears only after its timer fires,
    // hence the wait.
    EXPECT_TRUE(waitUntil([&] { return windowsOf<ConnectWin>().size() == 2; }));
}

TEST_F(MenuCommandsTest, NoCommandRunsUnderAnApplicationModalDialog)
{
    makePair()->hide();
    SessionWin *session = windowsOf<SessionWin>().value(0);
    bool asked = false;
    // Queued so it runs inside question.exec(), while the dialog is the active modal widget. It
    // presses Command-N and Command-Q there, then closes the dialog so exec() returns.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        asked = modal != nullptr;
        if (!modal)
            return;
        QTest::keyClick(modal, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(modal, Qt::Key_Q, Qt::ControlModifier);
        modal->close();
    });
    QDialog question(session);
    question.setWindowModality(Qt::ApplicationModal);
    question.exec();
    // asked proves the keys really went to the modal dialog. One session and a live controller
    // show that neither New Connection nor Quit ran.
    EXPECT_TRUE(asked);
    EXPECT_EQ(windowsOf<SessionWin>().size(), 1);
    EXPECT_NE(controller, nullptr);
    // Once it is answered, the keys reach the menus again.
    pressInSession(session, Qt::Key_N);
    EXPECT_EQ(windowsOf<SessionWin>().size(), 2);
}

TEST_F(MenuCommandsTest, CommandCommaFromASessionWindowShowsThePreferencesOnce)
{
    makePair()->hide();
    SessionWin *session = windowsOf<SessionWin>().value(0);
    pressInSession(session, Qt::Key_Comma);
    ASSERT_EQ(windowsOf<PreferencesWindow>().size(), 1);
    EXPECT_TRUE(windowsOf<PreferencesWindow>().value(0)->isVisible());
    // Choosing the entry again while the window exists must reuse it and bring it to the front,
    // not make a second one.
    app->MenuBar()->choose(app->MenuBar()->PreferencesMenu());
    EXPECT_EQ(windowsOf<PreferencesWindow>().size(), 1);
    EXPECT_EQ(platform::WindowList::instance().frontMost(), windowsOf<PreferencesWindow>().value(0));
}

TEST_F(MenuCommandsTest, CheckForUpdatesShowsTheCheckAndArmsTheControllersTimer)
{
    app->MenuBar()->choose(app->MenuBar()->FileCheckforUpdates());
    downloadupdatewindow *window = windowsOf<downloadupdatewindow>().value(0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->statustext->text(), QStringLiteral("Checking for Updates..."));
    EXPECT_FALSE(window->PushButton1->isVisible());
    // Choosing the entry starts the controller's timer as well as showing the window.
    EXPECT_TRUE(controller->usercheckingforupdates->isRunning());
    // The check itself is the update's own to test; here it never runs.
    controller->usercheckingforupdates->setMode(platform::Timer::Off);
}

TEST_F(MenuCommandsTest, AVisibleWindowAlwaysOffersTheMenus)
{
    // Lets pending window events finish, so the host's visibility reflects the start-up state.
    settle();
    // Nothing open at start: the host shows the menus.
    ASSERT_NE(host(), nullptr);
    EXPECT_TRUE(host()->isVisible());
    EXPECT_NE(host()->menuBar(), nullptr);
    // All of the bar shows (a window of no width would never appear on the screen).
    EXPECT_GE(host()->width(), host()->menuBar()->sizeHint().width());
    EXPECT_GE(host()->height(), host()->menuBar()->sizeHint().height());

    // A session window shows the menu bar itself; the host steps aside.
    ConnectWin *connectWin = makePair();
    SessionWin *session = windowsOf<SessionWin>().value(0);
    settle();
    ASSERT_NE(session->menuWidget(), nullptr);
    // The bar comes on top of the window's designed content.
    EXPECT_EQ(session->contentSize(), QSize(550, 300));
    EXPECT_FALSE(host()->isVisible());

    // Cancel in the connect window closes the pair: the host comes back.
    connectWin->CancelButton_Action();
    settle();
    EXPECT_TRUE(windowsOf<SessionWin>().isEmpty());
    EXPECT_TRUE(host()->isVisible());

    // The same after the last session window closes by itself, while the About window is open.
    makePair()->hide();
    settle();
    EXPECT_FALSE(host()->isVisible());
    app->FileAboutTarvelQuenby_Action();
    windowsOf<SessionWin>().value(0)->close();
    settle();
    EXPECT_TRUE(host()->isVisible());
}

TEST_F(MenuCommandsTest, TheMenuBarNeverTakesFromARememberedSize)
{
    // Set as strings, the form the controller keeps them in, before any pair is made, so the new
    // session takes them as its content size.
    controller->sessionwinwidth = QStringLiteral("700");
    controller->sessionwinheight = QStringLiteral("410");
    // Two runs show that closing the first window did not store a size changed by the bar's
    // height.
    for (int run = 0; run < 2; ++run) {
        makePair()->hide();
        SessionWin *session = windowsOf<SessionWin>().value(0);
        ASSERT_NE(session->menuWidget(), nullptr);
        EXPECT_EQ(session->contentSize(), QSize(700, 410)) << run;
        session->close();
        // Flushes deferred deletes, so the closed window is really gone before the next pair is
        // made and before the stored height is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Still 410 after two opens and closes: the bar's height was never added to or taken from the
    // remembered size.
    EXPECT_EQ(controller->sessionwinheight, QStringLiteral("410"));
}

TEST_F(MenuCommandsTest, ALaterLaunchWithoutDocumentsShowsAWindow)
{
    platform::DocumentHandOver handOver(QStringLiteral("MenuCommandsTest"));
    receiveDocuments(*app, handOver, {});
    settle();
    // Hidden by hand, so that no window is visible, the state a later launch must recover from.
    host()->hide();
    for (QWidget *w : platform::WindowList::instance().windows())
        ASSERT_FALSE(w->isVisible());

    // A later launch with no documents arrives as an empty list on this signal and must show the
    // host in front.
    emit handOver.documentsReceived({});
    settle();
    ASSERT_TRUE(host()->isVisible());
    EXPECT_EQ(platform::WindowList::instance().frontMost(), host());

    // The user closing the host quits the program.
    QTimer::singleShot(0, [&] { host()->close(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(windowsOf<VorrinWindow>().size(), 0);
}

TEST_F(MenuCommandsTest, BothHelpEntriesOpenTheSupportPage)
{
    UrlRecorder browser;
    choose(QStringLiteral("HelpSambrelSite"));
    choose(QStringLiteral("HelpOnlineHelp"));
    // Both entries lead to the same support page, so it is recorded twice in order.
    EXPECT_EQ(browser.opened, (QStringList { MakerSite::SupportPage, MakerSite::SupportPage }));
}

TEST_F(MenuCommandsTest, AboutShowsTheBuildsVersionDataOnce)
{
    UrlRecorder browser;
    choose(QStringLiteral("FileAboutTarvelQuenby"));
    about *window = windowsOf<about>().value(0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About Tarvel Quenby"));
    EXPECT_EQ(window->size(), QSize(260, 234));
    // The update installer finds it by its role and closes it.
    EXPECT_EQ(platform::OrderlyQuit::roleOf(window), platform::WindowRole::About);
    // The build's own version data, as the build generated it.
    EXPECT_EQ(window->urlsurfername->text(),
        QStringLiteral("Tarvel Quenby %1.%2").arg(TQ_VERSION_MAJOR).arg(TQ_VERSION_MINOR));
    // Stage code 2 adds " (Beta)" after the version text; the build number always follows.
    EXPECT_EQ(window->versioninfo->text(),
        QStringLiteral(TQ_VERSION_TEXT) + (TQ_STAGE_CODE == 2 ? QStringLiteral(" (Beta)") : QString())
            + QStringLiteral(" / Internal Build ") + QString::number(TQ_BUILD_NUMBER));
    EXPECT_EQ(window->dateinfo->text(),
        QStringLiteral("Release Date: ") + platform::dateText(platform::AppVersion::BuildDate()));
    EXPECT_FALSE(window->Canvas1->pixmap().isNull());

    // A second About brings the same window forward.
    makePair()->hide();
    // The new pair now sits in front, so About coming forward again can be observed.
    ASSERT_NE(platform::WindowList::instance().frontMost(), window);
    choose(QStringLiteral("FileAboutTarvelQuenby"));
    EXPECT_EQ(windowsOf<about>().size(), 1);
    EXPECT_EQ(platform::WindowList::instance().frontMost(), window);

    // The link: no underline and the pointing hand while the mouse is over it; a click opens the site
    // and leaves the window open.
    QLabel *link = window->createnewaccount;
    EXPECT_TRUE(link->font().underline());
    // Enter and leave events are sent directly, so hover styling is checked without moving the
    // real mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    // The link opens the maker's address, not the support page.
    EXPECT_EQ(browser.opened, QStringList { MakerSite::Address });
    EXPECT_TRUE(window->isVisible());
}

TEST(AboutVersionLine, MarksOnlyTheBetaStage)
{
    // Only stage 2 adds " (Beta)", and the build number is shown even when it is 0.
    EXPECT_EQ(about::versionLine(QStringLiteral("1.2.3"), 2, 7), QStringLiteral("1.2.3 (Beta) / Internal Build 7"));
    EXPECT_EQ(about::versionLine(QStringLiteral("1.2.3"), 3, 7), QStringLiteral("1.2.3 / Internal Build 7"));
    EXPECT_EQ(about::versionLine(QStringLiteral("1.2.3"), 3, 0), QStringLiteral("1.2.3 / Internal Build 0"));
}

} // namespace

#include "MenuCommands_gui_test.moc"
