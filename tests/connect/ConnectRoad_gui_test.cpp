#include "PairFixture.h"
#include "dialogs/ErrorWin.h"
#include "dialogs/ProgressWin.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"

#include <QLabel>

// From a typed connection through the connect window to a session that logs in and lists, against
// real servers; and back to the connect window when the login fails.
namespace {

// The error sheets attached to a session window.
QList<ErrorWin *> errorSheetsOn(SessionWin *session);

// What a session shows, for a failure's message.
QString describe(SessionWin *session)
{
    QString text = session->windowTitle() + QStringLiteral(" connected=")
        + QString::number(session->session()->isConnected()) + QStringLiteral(" path=") + session->session()->path()
        + QStringLiteral(" rows=") + listedNames(session).join(QLatin1Char(','));
    for (ErrorWin *sheet : errorSheetsOn(session))
        text += QStringLiteral(" error: ") + sheet->TitleField->text() + QStringLiteral(" / ")
            + sheet->MessageField->text();
    return text;
}

QList<ErrorWin *> errorSheetsOn(SessionWin *session)
{
    QList<ErrorWin *> sheets;
    for (QWidget *w : platform::WindowList::instance().windows()) {
        if (auto *sheet = dynamic_cast<ErrorWin *>(w); sheet && sheet->parentWidget() == session)
            sheets.append(sheet);
    }
    return sheets;
}

class ConnectRoad : public PairFixture
{
protected:
    void SetUp() override
    {
        PairFixture::SetUp();
        ASSERT_TRUE(TestCa::trusted());
    }

    // Types the connection into a new pair's connect window and presses Connect.
    ConnectWin *connectTo(const PeerAccount &account, const QString &password, const QString &path)
    {
        ConnectWin *w = makePair();
        // The window comes filled with the last connection: type over it.
        w->ServerField->clear();
        w->UserField->clear();
        QTest::keyClicks(w->ServerField, account.host);
        w->PortField->setText(QString::number(account.port));
        QTest::keyClicks(w->UserField, account.user);
        w->PassField->setText(password);
        w->connectiontype->setCurrentText(account.secure ? QStringLiteral("SFTP") : QStringLiteral("FTP"));
        w->PathField->setText(path);
        EXPECT_TRUE(w->ConnectButton->isEnabled());
        QTest::keyClick(w->PathField, Qt::Key_Return);
        return w;
    }

    SessionWin *sessionOf(const ConnectWin *w)
    {
        return platform::WindowList::instance().find<SessionWin>(
            [w](SessionWin *s) { return s->MyWindowID == w->MySessionWindowID; });
    }
};

TEST_F(ConnectRoad, ATypedConnectionLogsInAndListsItsInitialFolder)
{
    PyftpdlibServer plain;
    ASSERT_TRUE(plain.start({})) << plain.errorText().toStdString();
    writeFile(plain.account().localFolder + QStringLiteral("/sub/hello.txt"), "hello\n");
    writeFile(plain.account().localFolder + QStringLiteral("/sub/inner/deep.bin"), "x");

    ConnectWin *w = connectTo(plain.account(), plain.account().password, QStringLiteral("/sub"));
    SessionWin *session = sessionOf(w);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(waitFor([&] { return listedNames(session).contains(QStringLiteral("hello.txt")); }));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_EQ(session->session()->path(), QStringLiteral("/sub"));
    EXPECT_TRUE(listedNames(session).contains(QStringLiteral("inner")));
    EXPECT_TRUE(errorSheetsOn(session).isEmpty());
    // The progress sheet, when one was made, is this session's and hidden once the listing is in.
    if (ProgressWin *sheet = session->progressSheet()) {
        EXPECT_EQ(sheet->session(), session);
        EXPECT_TRUE(waitFor([&] { return !sheet->isVisible(); }));
    }
    EXPECT_EQ(controller->tempconnectionhost, plain.account().host);
}

TEST_F(ConnectRoad, ASecureTypedConnectionLogsInToVsftpd)
{
    VsftpdServer vsftpd;
    ASSERT_TRUE(vsftpd.start(VsftpdServer::Security::Tls13)) << vsftpd.errorText().toStdString();
    const PeerAccount account = vsftpd.account();
    writeFile(account.localFolder + QStringLiteral("/secure.txt"), "secret\n");
    account.handOver(account.localFolder + QStringLiteral("/secure.txt"));

    ConnectWin *w = connectTo(account, account.password, account.remoteFolder);
    EXPECT_TRUE(w->sslconnection);
    SessionWin *session = sessionOf(w);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return listedNames(session).contains(QStringLiteral("secure.txt")); }));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_EQ(session->session()->path(), account.remoteFolder);
    EXPECT_TRUE(errorSheetsOn(session).isEmpty());
}

TEST_F(ConnectRoad, AWrongPasswordShowsLoginFailureAndOKBringsTheConnectWindowBack)
{
    PyftpdlibServer plain;
    ASSERT_TRUE(plain.start({})) << plain.errorText().toStdString();
    writeFile(plain.account().localFolder + QStringLiteral("/top.txt"), "t");

    ConnectWin *w = connectTo(plain.account(), QStringLiteral("wrong"), QString());
    SessionWin *session = sessionOf(w);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return errorSheetsOn(session).size() == 1; }));
    QPointer<ErrorWin> sheet = errorSheetsOn(session).first();
    EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Login Failure"));
    EXPECT_EQ(sheet->ErrorCode, QStringLiteral("530"));
    EXPECT_FALSE(sheet->MessageField->text().isEmpty());
    EXPECT_EQ(sheet->MyConnectWindowID, w->MyWindowID);
    EXPECT_FALSE(session->session()->isConnected());
    EXPECT_FALSE(w->isVisible());

    QTest::keyClick(sheet.data(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->ServerField->text(), plain.account().host) << "the failed attempt's details stay";

    // Corrected, the same window starts the same session again, and it logs in.
    w->PassField->setText(plain.account().password);
    QTest::keyClick(w->PassField, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(waitFor([&] { return listedNames(session).contains(QStringLiteral("top.txt")); }));
    EXPECT_TRUE(session->session()->isConnected());
    EXPECT_TRUE(errorSheetsOn(session).isEmpty()) << "nothing of the failed login reaches the new one";
}

TEST_F(ConnectRoad, TwoSessionsOnTwoServersAtOnceKeepTheirOwnSheetsAndConnectWindows)
{
    PyftpdlibServer plain;
    ASSERT_TRUE(plain.start({})) << plain.errorText().toStdString();
    PyftpdlibServer tls;
    ASSERT_TRUE(tls.start({ PyftpdlibServer::Security::TlsRequired })) << tls.errorText().toStdString();
    VsftpdServer vsftpd;
    ASSERT_TRUE(vsftpd.start(VsftpdServer::Security::Tls12)) << vsftpd.errorText().toStdString();
    writeFile(plain.account().localFolder + QStringLiteral("/plain.txt"), "p");
    writeFile(vsftpd.account().localFolder + QStringLiteral("/ftps.txt"), "f");
    vsftpd.account().handOver(vsftpd.account().localFolder + QStringLiteral("/ftps.txt"));

    // Two logins at once, both working.
    ConnectWin *toPlain = connectTo(plain.account(), plain.account().password, QString());
    ConnectWin *toVsftpd = connectTo(vsftpd.account(), vsftpd.account().password, vsftpd.account().remoteFolder);
    SessionWin *plainSession = sessionOf(toPlain);
    SessionWin *vsftpdSession = sessionOf(toVsftpd);
    ASSERT_TRUE(plainSession && vsftpdSession);
    ASSERT_NE(plainSession, vsftpdSession);
    ASSERT_TRUE(waitFor([&] {
        return listedNames(plainSession).contains(QStringLiteral("plain.txt"))
            && listedNames(vsftpdSession).contains(QStringLiteral("ftps.txt"));
    })) << describe(plainSession).toStdString()
        << "\n"
        << describe(vsftpdSession).toStdString();
    EXPECT_FALSE(listedNames(plainSession).contains(QStringLiteral("ftps.txt")));

    // Two failing logins at once: each sheet sits on its own session and brings back its own window.
    ConnectWin *firstWrong = connectTo(plain.account(), QStringLiteral("bad 1"), QString());
    ConnectWin *secondWrong = connectTo(tls.account(), QStringLiteral("bad 2"), QString());
    SessionWin *firstSession = sessionOf(firstWrong);
    SessionWin *secondSession = sessionOf(secondWrong);
    ASSERT_TRUE(
        waitFor([&] { return errorSheetsOn(firstSession).size() == 1 && errorSheetsOn(secondSession).size() == 1; }));
    errorSheetsOn(secondSession).first()->OKButton->click();
    EXPECT_TRUE(secondWrong->isVisible());
    EXPECT_FALSE(firstWrong->isVisible());
    EXPECT_EQ(errorSheetsOn(firstSession).size(), 1);
    errorSheetsOn(firstSession).first()->OKButton->click();
    EXPECT_TRUE(firstWrong->isVisible());
    EXPECT_FALSE(toPlain->isVisible());
    EXPECT_FALSE(toVsftpd->isVisible());

    // The working sessions went on undisturbed.
    EXPECT_TRUE(plainSession->session()->isConnected());
    EXPECT_TRUE(vsftpdSession->session()->isConnected());
    EXPECT_TRUE(errorSheetsOn(plainSession).isEmpty());
    EXPECT_TRUE(errorSheetsOn(vsftpdSession).isEmpty());
}

TEST_F(ConnectRoad, ASecureHandOverConnectsWithoutShowingItsWindow)
{
    PyftpdlibServer tls;
    ASSERT_TRUE(tls.start({ PyftpdlibServer::Security::TlsRequired })) << tls.errorText().toStdString();
    const PeerAccount account = tls.account();
    writeFile(account.localFolder + QStringLiteral("/marked/b.txt"), "b");

    controller->bhost = account.host;
    controller->busername = account.user;
    controller->bpassword = account.password;
    controller->bport = QString::number(account.port);
    controller->binitialpath = QStringLiteral("/marked");
    controller->bFTP = QStringLiteral("SFTP");
    controller->imabookmark = true;
    ConnectWin *w = makePair();
    EXPECT_FALSE(w->isVisible());
    SessionWin *session = sessionOf(w);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return listedNames(session).contains(QStringLiteral("b.txt")); }))
        << describe(session).toStdString();
    EXPECT_EQ(session->session()->path(), QStringLiteral("/marked"));
    EXPECT_TRUE(tls.receivedCommands().contains(QStringLiteral("AUTH TLS")));
    EXPECT_EQ(controller->tempconnectiontype, QStringLiteral("SFTP"));
}

TEST_F(ConnectRoad, ALowerCaseSecureTypeLogsInWithTls)
{
    PyftpdlibServer tls;
    ASSERT_TRUE(tls.start({ PyftpdlibServer::Security::TlsRequired })) << tls.errorText().toStdString();
    const PeerAccount account = tls.account();
    writeFile(account.localFolder + QStringLiteral("/t.txt"), "t");

    controller->bhost = account.host;
    controller->busername = account.user;
    controller->bpassword = account.password;
    controller->bport = QString::number(account.port);
    controller->binitialpath.clear();
    controller->bFTP = QStringLiteral("sftp");
    controller->imabookmark = true;
    SessionWin *session = sessionOf(makePair());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return listedNames(session).contains(QStringLiteral("t.txt")); }))
        << describe(session).toStdString();
    const QStringList commands = tls.receivedCommands();
    ASSERT_TRUE(commands.contains(QStringLiteral("AUTH TLS")));
    EXPECT_LT(
        commands.indexOf(QStringLiteral("AUTH TLS")), commands.indexOf(QRegularExpression(QStringLiteral("USER .*"))));
    EXPECT_EQ(controller->tempconnectiontype, QStringLiteral("SFTP"));
}

TEST_F(ConnectRoad, CancelDuringTheLoginDropsItWithoutAnErrorSheet)
{
    // The silent server accepts and never greets: the login stays under way.
    PeerAccount account;
    account.port = silent.serverPort();
    account.user = QStringLiteral("ann");
    ConnectWin *w = connectTo(account, QStringLiteral("pw"), QString());
    SessionWin *session = sessionOf(w);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return session->progressSheet() && session->progressSheet()->isVisible(); }));
    QPointer<ProgressWin> sheet = session->progressSheet();
    EXPECT_EQ(sheet->parentWidget(), session);
    EXPECT_EQ(sheet->TaskField->text(), QStringLiteral("Logging In..."));

    sheet->AbortButton->click();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->AbortButton->isEnabled());
    QTest::qWait(100);
    EXPECT_TRUE(errorSheetsOn(session).isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(session->session()->isConnected());
}

} // namespace
