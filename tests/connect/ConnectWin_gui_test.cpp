/*
 * GUI tests that drive a ConnectWin built by the fixture's makePair or handOver helpers, then
 * check what the window shows and what reaches the controller and the paired SessionWin. Each case
 * fills fields or presses Connect, Return, Escape or a Command key. It then reads back visibility,
 * field texts, sslconnection, the controller's tempconnection fields and the session's connection.
 * A session whose connection hostname is still empty shows that nothing was started. The
 * connection type is checked from three sources: the combo box, a stored last connection and a
 * hand-over.
 */
#include "PairFixture.h"
#include "support/ClippedTexts.h"

#include <QLabel>
#include <QTimer>

namespace {

// Adds nothing to PairFixture, so every case here gets the fixture's setup and helpers unchanged
// under its own suite name.
class ConnectWinTest : public PairFixture
{
};

TEST_F(ConnectWinTest, ANewWindowWithoutALastConnectionWaitsForAHost)
{
    // makePair returns the connect window of a fresh pair; its session is then
    // controller->NewSession, as the port cases below rely on.
    ConnectWin *w = makePair();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Connection"));
    EXPECT_TRUE(w->ServerField->text().isEmpty());
    EXPECT_EQ(w->PortField->text(), QStringLiteral("21"));
    EXPECT_EQ(w->connectiontype->currentText(), QStringLiteral("FTP"));
    EXPECT_FALSE(w->bookmarkit->isChecked());
    EXPECT_EQ(w->PassField->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w->ConnectButton->isEnabled());
    // The check accepts either focus on the server field or no focus widget at all, as when no
    // window of the test run is active.
    EXPECT_TRUE(w->ServerField->hasFocus() || QApplication::focusWidget() == nullptr);

    // The button follows the server text as it is typed: one character enables Connect, and
    // deleting it disables Connect again.
    QTest::keyClick(w->ServerField, Qt::Key_A);
    EXPECT_TRUE(w->ConnectButton->isEnabled());
    QTest::keyClick(w->ServerField, Qt::Key_Backspace);
    EXPECT_FALSE(w->ConnectButton->isEnabled());
}

TEST_F(ConnectWinTest, EveryLabelAndButtonShowsItsWholeText)
{
    ConnectWin *w = makePair();
    // clippedTexts lists the texts that do not fit their widgets, so an empty list means every
    // text shows whole.
    EXPECT_EQ(clippedTexts(w), QStringList());
}

TEST_F(ConnectWinTest, ConnectNeedsAHostAndAPortFromOneTo65535)
{
    // One row per attempt: the texts typed, whether Connect should be enabled, and the port the
    // started session must carry (0 when nothing may start).
    struct Case
    {
        const char *host;
        const char *port;
        bool enabled;
        int startedWith;
    };
    // " 990" with a leading space is accepted and reaches the session as "990"; a host of only
    // spaces counts as no host.
    const Case cases[] = {
        { "127.0.0.1", "21", true, 21 },
        { "127.0.0.1", "2121", true, 2121 },
        { "127.0.0.1", "1", true, 1 },
        { "127.0.0.1", "65535", true, 65535 },
        { "127.0.0.1", " 990", true, 990 },
        { "127.0.0.1", "0", false, 0 },
        { "127.0.0.1", "", false, 0 },
        { "127.0.0.1", "ftp", false, 0 },
        { "127.0.0.1", "-21", false, 0 },
        // Past 65535 the port would wrap to another one and the credentials go there.
        { "127.0.0.1", "65536", false, 0 },
        { "127.0.0.1", "65557", false, 0 },
        { "127.0.0.1", "99999999999", false, 0 },
        { "", "21", false, 0 },
        { "   ", "21", false, 0 },
    };
    // A fresh pair for each row, so a session started by an earlier row cannot satisfy a later
    // row's checks.
    for (const Case &c : cases) {
        ConnectWin *w = makePair();
        SessionWin *session = controller->NewSession;
        w->ServerField->setText(QString::fromLatin1(c.host));
        w->PortField->setText(QString::fromLatin1(c.port));
        EXPECT_EQ(w->ConnectButton->isEnabled(), c.enabled) << c.host << " port " << c.port;
        // Return in the port field acts as Connect. For a refused row such as "65536", the window
        // stays shown and the session's hostname stays empty.
        QTest::keyClick(w->PortField, Qt::Key_Return);
        if (c.enabled) {
            EXPECT_FALSE(w->isVisible()) << c.port;
            // The port is compared as text built by QString::number, so " 990" must arrive trimmed
            // as "990".
            EXPECT_EQ(session->session()->connection().port, QString::number(c.startedWith)) << c.port;
        } else {
            EXPECT_TRUE(w->isVisible()) << c.port;
            EXPECT_TRUE(session->session()->connection().hostname.isEmpty()) << c.port;
        }
    }
}

TEST_F(ConnectWinTest, TheTypeSetsTheSecureFlagAndLeavesThePort)
{
    ConnectWin *w = makePair();
    // Choosing SFTP sets sslconnection but leaves the port at 21; the type never rewrites the port
    // field.
    w->connectiontype->setCurrentText(QStringLiteral("SFTP"));
    EXPECT_TRUE(w->sslconnection);
    EXPECT_EQ(w->PortField->text(), QStringLiteral("21"));
    w->connectiontype->setCurrentText(QStringLiteral("FTP"));
    EXPECT_FALSE(w->sslconnection);
}

TEST_F(ConnectWinTest, ALastConnectionPrefillsEveryFieldWithoutConnecting)
{
    // These fields together form a last connection, which requires a type to be read at all, as
    // the bare window below shows.
    controller->tempconnectionhost = QStringLiteral("127.0.0.1");
    controller->tempconnectionusername = QStringLiteral("ann");
    controller->tempconnectionpasswrd = QStringLiteral("pw");
    controller->tempconnectionport = silentPort();
    controller->tempconnectiontype = QStringLiteral("SFTP");
    controller->tempconnectioninitialpath = QStringLiteral("/pub");
    ConnectWin *w = makePair();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ServerField->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->UserField->text(), QStringLiteral("ann"));
    EXPECT_EQ(w->PassField->text(), QStringLiteral("pw"));
    EXPECT_EQ(w->PortField->text(), silentPort());
    EXPECT_EQ(w->PathField->text(), QStringLiteral("/pub"));
    EXPECT_TRUE(w->sslconnection);
    EXPECT_TRUE(w->ConnectButton->isEnabled());
    // Prefilling enables Connect but starts nothing: the session's hostname is still empty.
    EXPECT_TRUE(controller->NewSession->session()->connection().hostname.isEmpty());

    // A host without a type is no last connection.
    controller->tempconnectiontype.clear();
    ConnectWin *bare = makePair();
    EXPECT_TRUE(bare->ServerField->text().isEmpty());
    EXPECT_EQ(bare->PortField->text(), QStringLiteral("21"));
}

TEST_F(ConnectWinTest, ConnectStoresTheLastConnectionAndStartsTheSession)
{
    ConnectWin *w = makePair();
    SessionWin *session = controller->NewSession;
    w->ServerField->setText(QStringLiteral("127.0.0.1"));
    w->UserField->setText(QStringLiteral("ann"));
    w->PassField->setText(QStringLiteral("a b c"));
    w->PortField->setText(silentPort());
    w->connectiontype->setCurrentText(QStringLiteral("SFTP"));
    w->PathField->setText(QStringLiteral("/in"));
    // Connect copies every field into the controller's tempconnection fields unchanged, including
    // a password with spaces, then hides the window and starts the session.
    w->ConnectButton->click();

    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(controller->tempconnectionhost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(controller->tempconnectionusername, QStringLiteral("ann"));
    EXPECT_EQ(controller->tempconnectionpasswrd, QStringLiteral("a b c"));
    EXPECT_EQ(controller->tempconnectionport, silentPort());
    EXPECT_EQ(controller->tempconnectiontype, QStringLiteral("SFTP"));
    EXPECT_EQ(controller->tempconnectioninitialpath, QStringLiteral("/in"));
    EXPECT_EQ(session->session()->connection().type, QStringLiteral("SFTP"));
    EXPECT_EQ(session->session()->connection().initialPath, QStringLiteral("/in"));
}

TEST_F(ConnectWinTest, HandOversSelectTheirTypeAndBadOnesWaitForTheUser)
{
    // A hand-over with a good host, port and type presses Connect itself: the window never shows,
    // and the fixture's password lands in the last connection.
    ConnectWin *secure = handOver(QStringLiteral("127.0.0.1"), silentPort(), QStringLiteral("SFTP"));
    EXPECT_TRUE(secure->sslconnection);
    EXPECT_FALSE(secure->isVisible());
    EXPECT_EQ(controller->tempconnectionpasswrd, QStringLiteral("secret pass"));

    // A hand-over Connect would refuse is not pressed: the window shows and nothing starts.
    for (const char *port : { "0", "70000", "x" }) {
        // Ports "0", "70000" and "x" would be refused by Connect, so the window shows instead.
        // imabookmark is still cleared, because the hand-over is taken even when nothing connects.
        ConnectWin *bad = handOver(QStringLiteral("127.0.0.1"), QString::fromLatin1(port), QStringLiteral("FTP"));
        EXPECT_TRUE(bad->isVisible()) << port;
        EXPECT_TRUE(controller->NewSession->session()->connection().hostname.isEmpty()) << port;
        EXPECT_FALSE(controller->imabookmark);
    }
    // A hand-over without a host also waits for the user.
    ConnectWin *noHost = handOver(QString(), silentPort(), QStringLiteral("FTP"));
    EXPECT_TRUE(noHost->isVisible());
}

// The type is read as the program reads every stored text, letter case aside: "sftp" from a link file or a
// bookmark logs in with TLS and is saved back as "SFTP"; it never goes out in clear.
TEST_F(ConnectWinTest, EverySpellingOfAHandedOverTypeConnectsAsItSaysAndIsSavedBack)
{
    // connects means the window hides and the session starts; secure is the expected sslconnection
    // and chooses between the shown texts "SFTP" and "FTP".
    const struct
    {
        const char *type;
        bool connects;
        bool secure;
    } cases[] = {
        { "SFTP", true, true },
        { "sftp", true, true },
        { "Sftp", true, true },
        { " SFTP ", true, true },
        { "FTP", true, false },
        { "ftp", true, false },
        // An empty type is plain FTP, as the program has always read it.
        { "", true, false },
        // A type the program cannot read could be a secure one spelled otherwise: nothing connects on a guess,
        // the window shows, preset to the secure type, and says why.
        { "FTPS", false, true },
        { "junk", false, true },
    };
    for (const auto &c : cases) {
        // Cleared each round, so a refused spelling is seen to leave it empty and not to keep the
        // previous row's stored type.
        controller->tempconnectiontype.clear();
        ConnectWin *w = handOver(QStringLiteral("127.0.0.1"), silentPort(), QString::fromLatin1(c.type));
        SessionWin *session = controller->NewSession;
        const QString shown = c.secure ? QStringLiteral("SFTP") : QStringLiteral("FTP");
        EXPECT_EQ(w->sslconnection, c.secure) << c.type;
        EXPECT_EQ(w->connectiontype->currentText(), shown) << c.type;
        EXPECT_EQ(w->isVisible(), !c.connects) << c.type;
        // isVisibleTo is used because a connecting window is hidden; it tests the note itself
        // relative to the window, whether or not the window shows.
        EXPECT_EQ(w->typeNote->isVisibleTo(w), !c.connects) << c.type;
        if (c.connects) {
            EXPECT_EQ(session->session()->socket()->ConnectionType(), c.secure ? 3 : 0) << c.type;
            EXPECT_EQ(session->session()->connection().type, shown) << c.type;
            // A connected spelling is saved back in its canonical form: " SFTP " and "Sftp" both
            // store "SFTP".
            EXPECT_EQ(controller->tempconnectiontype, shown) << c.type;
        } else {
            EXPECT_TRUE(session->session()->connection().hostname.isEmpty()) << c.type;
            EXPECT_TRUE(controller->tempconnectiontype.isEmpty()) << c.type;
        }
    }
}

// A last connection whose type is neither "FTP" nor "SFTP" ("FTPS" typed by hand) opens preset to the
// secure type and says so: one Return never sends the password in clear.
TEST_F(ConnectWinTest, ALastConnectionOfAnySpellingShowsItsType)
{
    controller->tempconnectionhost = QStringLiteral("127.0.0.1");
    controller->tempconnectionport = silentPort();
    for (const char *type : { "sftp", "Sftp", "SFTP", "ftp", "FTPS", "junk" }) {
        controller->tempconnectiontype = QString::fromLatin1(type);
        ConnectWin *w = makePair();
        // Only "ftp" in any letter case is plain; everything else is secure. For "FTPS", plain and
        // understood are both false, so sslconnection is true and the note shows.
        const bool plain = QString::fromLatin1(type).compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
        const bool understood = plain || QString::fromLatin1(type).compare("sftp", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(w->sslconnection, !plain) << type;
        EXPECT_TRUE(w->isVisible()) << type;
        EXPECT_EQ(w->typeNote->isVisible(), !understood) << type;
        if (!understood) {
            // The note quotes the stored spelling as it was, not the chosen type.
            EXPECT_EQ(w->typeNote->text(),
                QStringLiteral("The saved type \u201c%1\u201d was not understood: the secure type SFTP (FTP over "
                               "TLS) is chosen.")
                    .arg(QString::fromLatin1(type)));
            EXPECT_EQ(clippedTexts(w), QStringList()) << "the note shows whole";
        }
        // Return from the server field connects with the preset type: "junk" goes out secure and
        // is saved back as "SFTP", "ftp" as "FTP".
        QTest::keyClick(w->ServerField, Qt::Key_Return);
        EXPECT_FALSE(w->isVisible()) << type;
        EXPECT_EQ(controller->tempconnectiontype, plain ? QStringLiteral("FTP") : QStringLiteral("SFTP")) << type;
        EXPECT_EQ(controller->NewSession->session()->socket()->ConnectionType(), plain ? 0 : 3) << type;
    }

    // The user's own choice of type takes the note away.
    controller->tempconnectiontype = QStringLiteral("FTPS");
    ConnectWin *w = makePair();
    ASSERT_TRUE(w->typeNote->isVisible());
    // Height taken while the note shows; hiding the note must shrink the window, not just leave a
    // blank gap.
    const int tall = w->height();
    w->connectiontype->setFocus();
    // From the preset SFTP, Up selects FTP. A change made by the user hides the note.
    QTest::keyClick(w->connectiontype, Qt::Key_Up);
    EXPECT_EQ(w->connectiontype->currentText(), QStringLiteral("FTP"));
    EXPECT_FALSE(w->typeNote->isVisible());
    EXPECT_LT(w->height(), tall);
}

TEST_F(ConnectWinTest, KeysOfTheWindow)
{
    ConnectWin *w = makePair();
    // Guarded pointers so the deletions below show up as null rather than as dangling pointers.
    QPointer<SessionWin> session = controller->NewSession.data();

    // Command-N asks for a further pair and leaves this window as it is.
    w->ServerField->setText(QStringLiteral("typed"));
    // Command-N (ControlModifier in Qt on the Mac) makes a new session at once; its connect window
    // waits for the timer fired next.
    QTest::keyClick(w->ServerField, Qt::Key_N, Qt::ControlModifier);
    EXPECT_NE(controller->NewSession.data(), session.data());
    controller->NewConnectWindowTimer->fire();
    EXPECT_EQ(w->ServerField->text(), QStringLiteral("typed"));
    EXPECT_EQ(windowsOf<ConnectWin>().size(), 2);

    // Other keys with Command do nothing here.
    QTest::keyClick(w->ServerField, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(windowsOf<ConnectWin>().size(), 2);
    // The timer not running proves Command-K asked for no further pair.
    EXPECT_FALSE(controller->NewConnectWindowTimer->isRunning());

    // Escape presses Cancel.
    QPointer<ConnectWin> guarded = w;
    QTest::keyClick(w->ServerField, Qt::Key_Escape);
    // Delivers the pending deferred deletions, so windows released by deleteLater are really gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarded.isNull());
    // Escape removes both the connect window and its session.
    EXPECT_TRUE(session.isNull());
}

TEST_F(ConnectWinTest, CommandQHidesEveryConnectWindowThenQuits)
{
    ConnectWin *first = makePair();
    ConnectWin *second = makePair();
    bool quitAsked = false;
    // Tied to the case: later cases quit too, and must not reach this frame.
    QObject listener;
    // The lambda connection ends with listener, so this case's captured references are never
    // touched by a later case's quit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &listener, [&] { quitAsked = true; });
    // The key is sent from inside the event loop, because the quit it asks for needs a running
    // exec to return from.
    QTimer::singleShot(0, [&] { QTest::keyClick(second->ServerField, Qt::Key_Q, Qt::ControlModifier); });
    // A fallback quit after five seconds keeps a failing case from hanging the run.
    QTimer::singleShot(5000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(quitAsked);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
}

} // namespace
