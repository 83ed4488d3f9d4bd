/*
 * GUI tests of how the controller builds pairs of a connect window and a session window, and how
 * ConnectionPairs finds them. new_connectwin_sessionwin makes the SessionWin at once and starts
 * NewConnectWindowTimer. Only when the timer fires does the ConnectWin appear, and the two then
 * receive matching identifiers counted from one. The cases fire the timer by hand, switch it off
 * or wait for it. They then check identifiers, which session a Connect reaches, how Cancel and the
 * close box remove a pair, the lookups, the one-time hand-over and what a closing controller
 * drops.
 */
#include "PairFixture.h"
#include "controller/ConnectionPairs.h"

#include <QCloseEvent>

namespace {

// The fixture's name hides the class of the same name inside the tests, so the real class is
// reached as ::ConnectionPairs.
class ConnectionPairs : public PairFixture
{
};

TEST_F(ConnectionPairs, CompletedPairsCountFromOneAndMatchEachOther)
{
    for (int n = 1; n <= 3; ++n) {
        controller->new_connectwin_sessionwin();
        SessionWin *session = controller->NewSession;
        ASSERT_NE(session, nullptr);
        // Until the timer fires the session has no identifier yet: MyWindowID is still 0.
        EXPECT_EQ(session->MyWindowID, 0) << "identifiers wait for the timer";
        EXPECT_TRUE(controller->NewConnectWindowTimer->isRunning());
        controller->NewConnectWindowTimer->fire();
        ConnectWin *connectWin = controller->NewConnect;
        ASSERT_NE(connectWin, nullptr);
        EXPECT_EQ(session->MyWindowID, n);
        EXPECT_EQ(session->MyConnectWindowID, n);
        EXPECT_EQ(connectWin->MyWindowID, n);
        EXPECT_EQ(connectWin->MySessionWindowID, n);
        EXPECT_FALSE(controller->NewConnectWindowTimer->isRunning());
        // The connect window has no parent, so deleting its session does not delete it along with
        // the session.
        EXPECT_EQ(connectWin->parent(), nullptr) << "a connect window outlives its session";
    }
}

TEST_F(ConnectionPairs, TheTimerRunsByItselfAfterARequest)
{
    controller->new_connectwin_sessionwin();
    // Polls for up to 5000 ms for the timer to fire on its own and make the connect window.
    ASSERT_TRUE(waitUntil([&] { return !controller->NewConnect.isNull(); }, 5000));
    EXPECT_EQ(controller->NewConnect->MyWindowID, 1);
    EXPECT_TRUE(controller->NewConnect->isVisible());
}

TEST_F(ConnectionPairs, TwoRequestsWithinOneWaitLeaveTheFirstSessionWithoutIdentifiers)
{
    controller->new_connectwin_sessionwin();
    QPointer<SessionWin> first = controller->NewSession;
    controller->new_connectwin_sessionwin();
    QPointer<SessionWin> second = controller->NewSession;
    // One firing after two requests pairs only the newer session; the older one keeps identifiers
    // 0 and gets no connect window.
    controller->NewConnectWindowTimer->fire();

    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->MyWindowID, 0);
    EXPECT_EQ(first->MyConnectWindowID, 0);
    // The second session gets 2, not 1: the first request already used a number even though it was
    // never paired.
    EXPECT_EQ(second->MyWindowID, 2);
    EXPECT_EQ(windowsOf<ConnectWin>().size(), 1);
    EXPECT_EQ(controller->NewConnect->MySessionWindowID, 2);

    // The second pair connects; the first session is never started.
    ConnectWin *connectWin = controller->NewConnect;
    connectWin->ServerField->setText(QStringLiteral("127.0.0.1"));
    connectWin->PortField->setText(silentPort());
    connectWin->ConnectButton->click();
    EXPECT_EQ(second->session()->connection().hostname, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(first->session()->connection().hostname.isEmpty());

    // The next pair's identifiers skip the value the first request took.
    ConnectWin *third = makePair();
    // Numbering carries on from there, so the next complete pair gets 3.
    EXPECT_EQ(third->MyWindowID, 3);
}

TEST_F(ConnectionPairs, AHandOverConnectsInsideTheConstructionAndReachesItsOwnSession)
{
    // An older pair, complete, and a request that never got its connect window: both lie behind.
    ConnectWin *older = makePair();
    controller->new_connectwin_sessionwin();
    QPointer<SessionWin> abandoned = controller->NewSession;
    // Switched off so the abandoned request's pending timer cannot make a connect window in the
    // middle of the hand-over.
    controller->NewConnectWindowTimer->setMode(platform::Timer::Off);

    ConnectWin *connectWin
        = handOver(QStringLiteral("127.0.0.1"), silentPort(), QStringLiteral("SFTP"), QStringLiteral("/pub"));
    SessionWin *own = controller->NewSession;
    ASSERT_NE(own, abandoned.data());
    EXPECT_FALSE(connectWin->isVisible());
    EXPECT_EQ(own->session()->connection().hostname, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(own->session()->connection().port, silentPort());
    EXPECT_EQ(own->session()->connection().username, QStringLiteral("ann"));
    EXPECT_EQ(own->session()->connection().password, QStringLiteral("secret pass"));
    EXPECT_EQ(own->session()->connection().type, QStringLiteral("SFTP"));
    EXPECT_EQ(own->session()->connection().initialPath, QStringLiteral("/pub"));
    EXPECT_TRUE(abandoned->session()->connection().hostname.isEmpty());
    EXPECT_FALSE(controller->imabookmark);
    // The hand-over's connect window is paired with the session made for it, not with the
    // abandoned or the older one.
    EXPECT_EQ(own->MyWindowID, connectWin->MySessionWindowID);
    EXPECT_TRUE(older->isVisible());
}

TEST_F(ConnectionPairs, ATypedConnectFindsItsSessionByItsIdentifier)
{
    ConnectWin *firstConnect = makePair();
    SessionWin *firstSession = controller->NewSession;
    makePair();
    SessionWin *secondSession = controller->NewSession;

    firstConnect->ServerField->setText(QStringLiteral("127.0.0.1"));
    firstConnect->PortField->setText(silentPort());
    // Connect on the older window reaches its own session by identifier, although NewSession now
    // names the second one.
    firstConnect->ConnectButton->click();
    EXPECT_EQ(firstSession->session()->connection().hostname, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(secondSession->session()->connection().hostname.isEmpty());
}

TEST_F(ConnectionPairs, CancelClosesTheSessionThenItself)
{
    QPointer<ConnectWin> connectWin = makePair();
    QPointer<SessionWin> session = controller->NewSession.data();
    QPointer<ConnectWin> otherConnect = makePair();
    QPointer<SessionWin> otherSession = controller->NewSession.data();

    connectWin->CancelButton->click();
    // Delivers deferred deletions so both removed windows are gone before the checks; the other
    // pair must survive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(connectWin.isNull());
    EXPECT_TRUE(session.isNull());
    EXPECT_FALSE(otherConnect.isNull());
    EXPECT_FALSE(otherSession.isNull());

    // Its session gone by other means, Cancel closes only the connect window.
    otherSession->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    otherConnect->CancelButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(otherConnect.isNull());
    // Cancel here closes just its own window, and no session window remains anywhere.
    EXPECT_EQ(windowsOf<SessionWin>().size(), 0);
}

TEST_F(ConnectionPairs, TheCloseBoxCancelsThePairToo)
{
    QPointer<ConnectWin> connectWin = makePair();
    QPointer<SessionWin> session = controller->NewSession.data();
    QPointer<ConnectWin> otherConnect = makePair();
    QPointer<SessionWin> otherSession = controller->NewSession.data();

    // What the window manager's close button does: a close event to the window, not a call of close().
    ASSERT_NE(connectWin->windowHandle(), nullptr);
    QCloseEvent event;
    // A close event sent to the native window handle takes the same path as Cancel and also
    // removes the session.
    QApplication::sendEvent(connectWin->windowHandle(), &event);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(connectWin.isNull());
    EXPECT_TRUE(session.isNull()) << "a session window without its connect window could never connect";
    EXPECT_FALSE(otherConnect.isNull());
    EXPECT_FALSE(otherSession.isNull());
}

TEST_F(ConnectionPairs, TheLookupsFindWindowsByIdentifierFrontToBack)
{
    ConnectWin *first = makePair();
    SessionWin *firstSession = controller->NewSession;
    ConnectWin *second = makePair();
    // Hidden on purpose: the lookups below must still find it.
    first->hide();
    EXPECT_EQ(::ConnectionPairs::session(1), firstSession);
    EXPECT_EQ(::ConnectionPairs::connectWindow(2), second);
    EXPECT_EQ(::ConnectionPairs::connectWindow(1), first) << "hidden windows count";
    EXPECT_EQ(::ConnectionPairs::session(3), nullptr);
    // With every session paired there is no unpaired session to return.
    EXPECT_EQ(::ConnectionPairs::unpairedSession(), nullptr);

    // Two requests within one wait: the newer session window lies in front, both still at 0.
    controller->new_connectwin_sessionwin();
    SessionWin *older = controller->NewSession;
    controller->new_connectwin_sessionwin();
    // Of two unpaired sessions, both still at 0, the one in front is returned; raising the older
    // one makes it the answer.
    EXPECT_EQ(::ConnectionPairs::unpairedSession(), controller->NewSession.data());
    older->raise();
    older->activateWindow();
    EXPECT_EQ(::ConnectionPairs::unpairedSession(), older);
    // Stops the pending timer so it cannot pair either session during the remaining checks.
    controller->NewConnectWindowTimer->setMode(platform::Timer::Off);

    // showConnectWindow shows the hidden window with identifier 1 and returns false for an unknown
    // identifier such as 9.
    EXPECT_TRUE(::ConnectionPairs::showConnectWindow(1));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(::ConnectionPairs::showConnectWindow(9));
}

TEST_F(ConnectionPairs, AHandOverIsTakenOnce)
{
    // With no bookmark data pending there is nothing to take.
    EXPECT_FALSE(::ConnectionPairs::takeHandOver().has_value());
    controller->bhost = QStringLiteral("h");
    controller->bport = QStringLiteral("21");
    controller->bFTP = QStringLiteral("FTP");
    controller->imabookmark = true;
    // takeHandOver builds its details from the controller's b fields and clears imabookmark, so a
    // second call returns nothing.
    const std::optional<ConnectionDetails> handOver = ::ConnectionPairs::takeHandOver();
    ASSERT_TRUE(handOver.has_value());
    EXPECT_EQ(handOver->host, QStringLiteral("h"));
    EXPECT_EQ(handOver->type, QStringLiteral("FTP"));
    EXPECT_FALSE(controller->imabookmark);
    EXPECT_FALSE(::ConnectionPairs::takeHandOver().has_value());
}

TEST_F(ConnectionPairs, AClosingControllerDropsThePairInTheMaking)
{
    controller->new_connectwin_sessionwin();
    QPointer<VorrinWindow> closing = controller;
    closing->close();
    // close does not delete the controller at once; it goes later with the deferred deletions.
    ASSERT_FALSE(closing.isNull());
    // Its timer would make a connect window, which would ask for a controller anew.
    EXPECT_FALSE(closing->NewConnectWindowTimer->isRunning());
    // Delivers the controller's deferred deletion; the fixture's pointer is then cleared and the
    // window list must hold no VorrinWindow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller = nullptr;
    EXPECT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
}

} // namespace
