#include "peers/HttpsServer.h"
#include "peers/PeerProcess.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/WaitUntil.h"

#include <QSslSocket>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Reads one reply line from a peer on the event loop.
QByteArray readLine(QSslSocket &socket)
{
    waitUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; }, 10000);
    return socket.readLine();
}

struct Greeting
{
    QByteArray firstLine;
    QSsl::SslProtocol protocol = QSsl::UnknownProtocol;
    QList<QSslError> sslErrors;
};

// Connects, reads the greeting and, for a secure peer, asks for TLS and shakes hands.
Greeting greet(const PeerAccount &account)
{
    Greeting result;
    QSslSocket socket;
    QObject::connect(
        &socket, &QSslSocket::sslErrors, [&](const QList<QSslError> &errors) { result.sslErrors = errors; });
    socket.connectToHost(account.host, account.port);
    if (!socket.waitForConnected(10000))
        return result;
    result.firstLine = readLine(socket);
    if (!account.secure)
        return result;
    socket.write("AUTH TLS\r\n");
    if (!readLine(socket).startsWith("234"))
        return result;
    socket.setPeerVerifyName(QStringLiteral("localhost"));
    socket.startClientEncryption();
    waitUntil([&] { return socket.isEncrypted() || socket.state() != QAbstractSocket::ConnectedState; }, 10000);
    if (socket.isEncrypted())
        result.protocol = socket.sessionProtocol();
    return result;
}

} // namespace

class Peers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }
};

TEST_F(Peers, pyftpdlibGreetsPlainAndOverVerifiedTls)
{
    for (const auto security : { PyftpdlibServer::Security::Plain, PyftpdlibServer::Security::TlsControl,
             PyftpdlibServer::Security::TlsRequired }) {
        PyftpdlibServer server;
        ASSERT_TRUE(server.start({ security })) << server.errorText().toStdString();
        const Greeting greeting = greet(server.account());
        EXPECT_TRUE(greeting.firstLine.startsWith("220 ")) << greeting.firstLine.constData();
        EXPECT_TRUE(greeting.sslErrors.isEmpty());
        if (security != PyftpdlibServer::Security::Plain) {
            EXPECT_NE(greeting.protocol, QSsl::UnknownProtocol);
        }
    }
}

TEST_F(Peers, vsftpdPinsTheTlsVersion)
{
    const struct
    {
        VsftpdServer::Security security;
        QSsl::SslProtocol protocol;
    } cases[] = { { VsftpdServer::Security::Plain, QSsl::UnknownProtocol },
        { VsftpdServer::Security::Tls12, QSsl::TlsV1_2 }, { VsftpdServer::Security::Tls13, QSsl::TlsV1_3 } };
    for (const auto &one : cases) {
        VsftpdServer server;
        ASSERT_TRUE(server.start(one.security)) << server.errorText().toStdString();
        const Greeting greeting = greet(server.account());
        EXPECT_TRUE(greeting.firstLine.startsWith("220")) << greeting.firstLine.constData();
        EXPECT_TRUE(greeting.sslErrors.isEmpty());
        EXPECT_EQ(greeting.protocol, one.protocol);
    }
}

TEST_F(Peers, aCertificateFromAnotherAuthorityFailsVerification)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({ PyftpdlibServer::Security::TlsRequired, true })) << server.errorText().toStdString();
    const Greeting greeting = greet(server.account());
    EXPECT_EQ(greeting.protocol, QSsl::UnknownProtocol);
    EXPECT_FALSE(greeting.sslErrors.isEmpty());
    EXPECT_EQ(server.receivedCommands(), QStringList { QStringLiteral("AUTH TLS") });
}

TEST_F(Peers, stoppingEndsTheServerProcess)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const qint64 pid = server.pid();
    ASSERT_GT(pid, 0);
    server.stop();
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

// A port another process listens on by the time the server binds it: the server cannot have it, and what
// answers there is not the server. Each is started again on another port and answers there itself.
TEST_F(Peers, aPortAnotherProcessHoldsIsLeftToItAndTheServerStartsOnAnother)
{
    QTcpServer foreign;
    ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost, 0));
    const FirstPortOffered taken(foreign.serverPort());
    {
        SCOPED_TRACE("pyftpdlib");
        PyftpdlibServer server;
        ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
        EXPECT_NE(server.account().port, foreign.serverPort());
        EXPECT_EQ(greet(server.account()).firstLine, "220 pyftpdlib test server ready.\r\n");
    }
    {
        SCOPED_TRACE("vsftpd");
        VsftpdServer server;
        ASSERT_TRUE(server.start(VsftpdServer::Security::Plain)) << server.errorText().toStdString();
        EXPECT_NE(server.account().port, foreign.serverPort());
        EXPECT_TRUE(greet(server.account()).firstLine.startsWith("220 (vsFTPd"));
    }
    {
        SCOPED_TRACE("HTTPS");
        HttpsServer server;
        ASSERT_TRUE(server.start()) << server.errorText().toStdString();
        EXPECT_NE(server.port(), foreign.serverPort());
        QSslSocket socket;
        socket.setPeerVerifyName(QStringLiteral("localhost"));
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
        EXPECT_TRUE(waitUntil([&] { return socket.isEncrypted(); }, 10000)) << socket.errorString().toStdString();
    }
}
