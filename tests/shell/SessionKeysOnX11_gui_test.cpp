#include "connect/ConnectWin.h"
#include "dialogs/ErrorWin.h"
#include "dialogs/ProgressWin.h"
#include "shell/ProgramFixture.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/StartedProcess.h"
#include "support/WindowManagerWait.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

// Two sessions under a real window manager, driven by real key presses and clicks: a private Xvfb display
// with openbox, xdotool for the keyboard and the mouse. Where the window manager hands the keyboard after a
// sheet, and whether a window-modal sheet blocks the menus, only shows there. The windows run in a child
// process of this test (the only one on X; this process stays offscreen).

namespace {

constexpr char OnDisplayVariable[] = "TQ_SESSION_KEYS_ON_DISPLAY";

TEST(SessionKeysOnX11, KeysAndMenusReachTheWindowTheUserIsIn)
{
    XvfbDisplay display;
    const XvfbDisplay::Start started = display.start({ QStringLiteral("openbox"), QStringLiteral("xdotool") });
    ASSERT_NE(started, XvfbDisplay::Start::NotStarted);
    if (started != XvfbDisplay::Start::Running)
        GTEST_SKIP() << display.skipReason();
    EXPECT_TRUE(XvfbDisplay::passedOne(
        display.runUnderOpenbox(OnDisplayVariable, QStringLiteral("SessionKeysOnDisplay.*"), 240000)));
}

// The half that runs on the private display, inside the child process.
class OnDisplay : public ProgramFixture
{
public:
    void TestBody() override
    {
        ASSERT_NO_FATAL_FAILURE(waitForWindowManager());
        // The first session's server is slow enough to watch a download.
        PyftpdlibServer::Options slow;
        slow.throttle = 2 * 1024 * 1024;
        ASSERT_TRUE(server.start(slow)) << server.errorText().toStdString();
        PyftpdlibServer other;
        ASSERT_TRUE(other.start({})) << other.errorText().toStdString();
        writeFile(server.account().localFolder + QStringLiteral("/d1/d2/big.bin"), QByteArray(24 * 1024 * 1024, 'b'));
        writeFile(other.account().localFolder + QStringLiteral("/readme.txt"), "r");

        SessionWin *a = sessionOn(server.account(), QPoint(20, 60));
        SessionWin *b = sessionOn(other.account(), QPoint(660, 60));
        ASSERT_TRUE(a && b);
        activate(a);

        // An error sheet has the keyboard; Return answers it and the list has the keyboard again.
        a->renameItem(QStringLiteral("missing"), QStringLiteral("other"));
        ASSERT_TRUE(waitUntil([&] {
            auto *sheet = platform::WindowList::instance().find<ErrorWin>();
            return sheet && sheet->isVisible() && QApplication::activeWindow() == sheet;
        })) << "the error sheet did not take the keyboard";
        key("Return");
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == a->FileList; }, 3000))
            << "the keyboard did not come back to the list after the sheet";

        // Folders opened one after another by the keyboard alone: each fresh listing has no current row,
        // so Down picks the first; the progress sheet comes and goes around each listing.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            for (const char *path : { "/d1", "/d1/d2" }) {
                key("Down");
                ASSERT_TRUE(waitUntil([&] { return a->FileList->selectedRows() == QList<int> { 0 }; }, 3000))
                    << "Down did not make the first row current in " << path;
                key("Return");
                ASSERT_TRUE(listed(a, QString::fromLatin1(path)));
                ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == a->FileList; }, 3000))
                    << "the keyboard did not come back after listing " << path;
            }
            if (round < 3) {
                for (const char *back : { "/d1", "/" }) {
                    key("ctrl+z");
                    ASSERT_TRUE(listed(a, QString::fromLatin1(back)));
                    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == a->FileList; }, 3000))
                        << "the keyboard did not come back after going back to " << back;
                }
            }
        }

        // Ctrl+U, alternately in each window: the upload goes to the server of the window the keys went to.
        const QList<SessionWin *> turns { a, b, a, b };
        for (int turn = 0; turn < turns.size(); ++turn) {
            SessionWin *session = turns.at(turn);
            const QString name = QStringLiteral("up%1.txt").arg(turn);
            const QString upload = QDir::homePath() + QLatin1Char('/') + name;
            writeFile(upload, "up");
            const QString inA = server.account().localFolder + QStringLiteral("/d1/d2/") + name;
            const QString inB = other.account().localFolder + QLatin1Char('/') + name;
            activate(session);
            dialogs.answerOpenFile(upload);
            key("ctrl+u");
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(session == a ? inA : inB); }, 10000)) << turn;
            EXPECT_TRUE(waitUntil([&] { return session->session()->socket()->IsIdle(); }));
            EXPECT_FALSE(QFileInfo::exists(session == a ? inB : inA)) << "uploaded through the other window";
        }

        // A download to watch: its progress sheet never takes the keyboard, and the menus, their keys and
        // the close key all work while it runs.
        activate(a);
        const int big = rowNamed(a, QStringLiteral("big.bin"));
        ASSERT_GE(big, 0);
        for (int i = 0; i <= big; ++i) {
            key("Down");
            ASSERT_TRUE(waitUntil([&] { return a->FileList->selectedRows() == QList<int> { i }; }, 3000))
                << "Down did not make row " << i << " current";
        }
        a->ToolbarUpdater->fire();
        key("ctrl+d");
        ASSERT_TRUE(waitUntil([&] { return a->progressSheet() && a->progressSheet()->isVisible(); }, 5000));
        ASSERT_TRUE(a->session()->socket()->IsBusy());
        EXPECT_EQ(QApplication::activeWindow(), a) << "the progress sheet took the keyboard";

        for (const char *title : { "&File", "&Bookmarks" }) {
            QMenu *menu = menuOf(a, QString::fromLatin1(title));
            ASSERT_NE(menu, nullptr) << title;
            const QPoint at = a->menuBar()->mapToGlobal(a->menuBar()->actionGeometry(menu->menuAction()).center());
            xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" });
            EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }, 3000)) << title << " did not open";
            if (QString::fromLatin1(title) == QLatin1String("&File")) {
                for (const QAction *entry : menu->actions()) {
                    if (entry->text().startsWith(QLatin1String("Save Connection"))) {
                        EXPECT_TRUE(entry->isEnabled()) << "Save Connection... during a transfer";
                    }
                }
            }
            key("Escape");
            EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }, 3000));
        }
        activate(a);
        ASSERT_TRUE(a->session()->socket()->IsBusy()) << "the download ended too soon to try the keys during it";
        const int connectWindows = int(windowsOf<ConnectWin>().size());
        key("ctrl+n");
        EXPECT_TRUE(waitUntil([&] { return windowsOf<ConnectWin>().size() > connectWindows; }, 5000))
            << "Ctrl+N made no new connection during the transfer";
        // The new connect window takes the keyboard once the window manager has mapped it: only then is the
        // keyboard given back here, or a slow machine would hand it over after the Ctrl+W below.
        EXPECT_TRUE(
            waitUntil([&] { return qobject_cast<ConnectWin *>(QApplication::activeWindow()) != nullptr; }, 5000));
        activate(a);

        // Ctrl+W closes the session during the transfer, and nothing of the download is left.
        QPointer<SessionWin> closing = a;
        key("ctrl+w");
        EXPECT_TRUE(waitUntil([&] { return closing.isNull() || !closing->isVisible(); }, 5000))
            << "Ctrl+W did not close the session during the transfer";
        // The partial file is removed on a pool thread of its own.
        const QDir downloads(QDir::homePath() + QStringLiteral("/Downloads"));
        EXPECT_TRUE(
            waitUntil([&] { return downloads.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty(); }, 5000))
            << downloads.entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' ')).toStdString();
    }

private:
    PyftpdlibServer server;
    ScriptedDialogs dialogs;

    SessionWin *sessionOn(const PeerAccount &account, const QPoint &at)
    {
        auto *session = platform::openWindow<SessionWin>();
        session->move(at);
        session->Start(QStringLiteral("127.0.0.1"), account.port, account.user, account.password, false, QString());
        if (!listed(session, QStringLiteral("/")))
            return nullptr;
        return session;
    }

    static bool listed(SessionWin *session, const QString &path)
    {
        return waitUntil([&] {
            return session->session()->isConnected() && session->session()->socket()->IsIdle()
                && session->session()->path() == path && session->FileList->listModel()->rowCount() > 0
                && !(session->progressSheet() && session->progressSheet()->isVisible());
        });
    }

    static int rowNamed(SessionWin *session, const QString &name)
    {
        for (int row = 0; row < session->FileList->listModel()->rowCount(); ++row) {
            if (session->FileList->listModel()->item(row).Name == name)
                return row;
        }
        return -1;
    }

    static QMenu *menuOf(SessionWin *session, const QString &title)
    {
        for (QAction *item : session->menuBar()->actions()) {
            if (item->text() == title)
                return item->menu();
        }
        return nullptr;
    }

    // Activated as a click on its title would: through the window manager.
    static void activate(SessionWin *session)
    {
        xdotool({ "windowactivate", "--sync", QString::number(session->winId()) });
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == session; }, 5000));
        session->FileList->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == session->FileList; }, 3000));
    }

    static void xdotool(const QStringList &arguments)
    {
        runTool(QStringLiteral("xdotool"), arguments, QProcessEnvironment::systemEnvironment());
    }

    // A real key press on whatever window has the keyboard; the caller waits for its effect.
    static void key(const char *keys) { xdotool({ "key", "--clearmodifiers", QString::fromLatin1(keys) }); }
};

const bool onDisplayRegistered
    = XvfbDisplay::registerOnDisplay<OnDisplay>(OnDisplayVariable, "SessionKeysOnDisplay", "KeysAndMenus");

} // namespace
