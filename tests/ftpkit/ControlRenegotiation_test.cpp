#include "ftpkit/FTPSocket.h"
#include "ftpkit/TlsRenegotiation.h"
#include "peers/TestCa.h"
#include "support/QtPrinters.h"
#include "support/StderrCapture.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using ftpkit::FTPSocket;

namespace {

// An FTPS server's control connection played with OpenSSL itself, TLS 1.2 at most, for what Qt's server socket
// cannot do: ask for a renegotiation. It is driven by hand from the test's waits (step), one client at a time.
class RenegotiatingServer
{
public:
    RenegotiatingServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_max_proto_version(m_context, TLS1_2_VERSION);
        SSL_CTX_use_certificate_file(m_context, qPrintable(TestCa::instance().serverCertFile()), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_context, qPrintable(TestCa::instance().serverKeyFile()), SSL_FILETYPE_PEM);
    }
    ~RenegotiatingServer()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_context);
        for (const int fd : { m_client, m_listener }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    RenegotiatingServer(const RenegotiatingServer &) = delete;
    RenegotiatingServer &operator=(const RenegotiatingServer &) = delete;

    quint16 port() const { return m_port; }

    // Takes the client, reads what came and answers it, as far as it can go without waiting.
    void step()
    {
        if (m_client < 0) {
            m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (m_client >= 0)
                sendClear("220 Renegotiating server ready.\r\n");
            return;
        }
        if (m_ended)
            return;
        if (!m_ssl) {
            char buffer[512];
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                m_ended = true;
            if (n > 0)
                m_clear.append(buffer, n);
            if (m_clear.contains("\r\n")) {
                commands << m_clear.left(m_clear.indexOf("\r\n"));
                sendClear("234 Go ahead.\r\n");
                m_ssl = SSL_new(m_context);
                SSL_set_fd(m_ssl, m_client);
                SSL_set_accept_state(m_ssl);
            }
            return;
        }
        char buffer[4096];
        for (;;) {
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n > 0) {
                m_received.append(buffer, n);
                continue;
            }
            const int error = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                m_ended = true;
            break;
        }
        qsizetype end;
        while ((end = m_received.indexOf("\r\n")) >= 0) {
            const QByteArray command = m_received.left(end);
            m_received.remove(0, end + 2);
            commands << command;
            answer(command);
        }
    }

    // Asks the client for a new handshake, in which this server presents the certificate in the files. The rest
    // of it comes as the server reads (step).
    void renegotiateWith(const QString &certFile, const QString &keyFile)
    {
        SSL_use_certificate_file(m_ssl, qPrintable(certFile), SSL_FILETYPE_PEM);
        SSL_use_PrivateKey_file(m_ssl, qPrintable(keyFile), SSL_FILETYPE_PEM);
        SSL_set_options(m_ssl, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION); // a full handshake
        m_renegotiating = SSL_renegotiate(m_ssl) == 1;
        SSL_do_handshake(m_ssl); // the HelloRequest goes
        ERR_clear_error();
    }
    // The new handshake asked for is done.
    bool renegotiated() const { return m_renegotiating && !m_ended && SSL_renegotiate_pending(m_ssl) == 0; }
    bool ended() const { return m_ended; }

    QList<QByteArray> commands;

private:
    void sendClear(const QByteArray &bytes) { (void)::send(m_client, bytes.constData(), size_t(bytes.size()), 0); }

    void answer(const QByteArray &command)
    {
        const QByteArray verb = command.left(command.indexOf(' '));
        const QByteArray reply = verb == "PBSZ" ? "200 PBSZ=0"
            : verb == "PROT"                    ? "200 Protection set to Private"
            : verb == "USER"                    ? "331 Password required."
            : verb == "PASS"                    ? "230 Logged in."
            : verb == "PWD"                     ? "257 \"/\" is the current folder."
            : verb == "MKD"                     ? "257 \"/made\" created."
                                                : "502 Unexpected command.";
        const QByteArray line = reply + "\r\n";
        SSL_write(m_ssl, line.constData(), int(line.size()));
        ERR_clear_error();
    }

    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    SSL_CTX *m_context = nullptr;
    SSL *m_ssl = nullptr;
    QByteArray m_clear;
    QByteArray m_received;
    bool m_renegotiating = false;
    bool m_ended = false;
};

} // namespace

// A TLS 1.2 server asks for a new handshake on the control connection once the session is logged in, whatever
// certificate it would present in it: the one verified at the start, another from the same trusted authority
// for this host, one for another host, one nobody trusts.
TEST(ControlRenegotiation, aRenegotiationEndsTheSessionWithItsReason)
{
    ASSERT_TRUE(TestCa::trusted());
    const TestCa &ca = TestCa::instance();
    const struct
    {
        const char *name;
        QString certFile;
        QString keyFile;
    } cases[] = {
        { "the same certificate", ca.serverCertFile(), ca.serverKeyFile() },
        { "another for this host", ca.otherServerCertFile(), ca.otherServerKeyFile() },
        { "one for another host", ca.elsewhereCertFile(), ca.elsewhereKeyFile() },
        { "an untrusted one", ca.untrustedCertFile(), ca.untrustedKeyFile() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RenegotiatingServer server;
        ASSERT_NE(server.port(), 0);
        FTPSocket socket;
        socket.setTimeoutInterval(5000ms);
        socket.setConnectionType(FTPSocket::SecuredConnection);
        QStringList events;
        QObject::connect(&socket, &FTPSocket::LoggedIn, [&] { events << QStringLiteral("LoggedIn"); });
        QObject::connect(&socket, &FTPSocket::LoginFailed,
            [&](const ftpkit::FTPResponse &reply) { events << QStringLiteral("LoginFailed ") + reply.Text; });
        QObject::connect(
            &socket, &FTPSocket::TCPError, [&](int number) { events << QStringLiteral("TCPError %1").arg(number); });
        QObject::connect(&socket, &FTPSocket::TimedOut, [&] { events << QStringLiteral("TimedOut"); });
        QObject::connect(&socket, &FTPSocket::DirectoryCreated,
            [&](const QString &path) { events << QStringLiteral("DirectoryCreated ") + path; });
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
        ASSERT_TRUE(waitUntil([&] {
            server.step();
            return socket.IsLoggedIn() && socket.IsIdle();
        })) << events.join(QLatin1Char('|')).toStdString();

        server.renegotiateWith(c.certFile, c.keyFile);
        waitUntil([&] {
            server.step();
            return server.renegotiated() || server.ended() || !socket.IsConnected();
        });
        // A session that went on would now make a folder over the connection.
        socket.CreateDirectory(QStringLiteral("made"));
        waitUntil([&] {
            server.step();
            return events.size() > 1;
        });
        EXPECT_EQ(events,
            (QStringList {
                QStringLiteral("LoggedIn"), QStringLiteral("TCPError %1").arg(FTPSocket::RenegotiationRefused) }));
        EXPECT_FALSE(server.commands.contains("MKD made"));
        EXPECT_FALSE(server.renegotiated());
    }
}

// Another OpenSSL connection made while the socket starts its TLS (here a server's, made in the socket's own
// modeChanged) is left as it is: the refusal goes to the socket's client connection, as its new handshake shows.
TEST(ControlRenegotiation, theRefusalGoesToTheSocketsOwnConnectionOnly)
{
    ASSERT_TRUE(TestCa::trusted());
    const TestCa &ca = TestCa::instance();
    RenegotiatingServer server;
    ASSERT_NE(server.port(), 0);
    QSslSocket socket;
    QByteArray said;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { said += socket.readAll(); });
    bool refused = false;
    QObject::connect(&socket, &QSslSocket::alertSent, [&](QSsl::AlertLevel, QSsl::AlertType type, const QString &) {
        refused = refused || type == QSsl::AlertType::NoRenegotiation;
    });
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] {
        server.step();
        return said.contains("220");
    }));
    socket.write("AUTH TLS\r\n");
    ASSERT_TRUE(waitUntil([&] {
        server.step();
        return said.contains("234");
    }));

    SSL_CTX *otherContext = SSL_CTX_new(TLS_server_method());
    SSL *other = nullptr;
    QObject::connect(&socket, &QSslSocket::modeChanged, [&] {
        if (!other)
            other = SSL_new(otherContext);
    });
    socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(ftpkit::startClientEncryptionRefusingRenegotiation(socket));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SSL_get_options(other) & SSL_OP_NO_RENEGOTIATION, 0u);
    SSL_free(other);
    SSL_CTX_free(otherContext);

    ASSERT_TRUE(waitUntil([&] {
        server.step();
        return socket.isEncrypted();
    }));
    server.renegotiateWith(ca.serverCertFile(), ca.serverKeyFile());
    waitUntil([&] {
        server.step();
        return refused || server.renegotiated() || server.ended();
    });
    EXPECT_TRUE(refused);
    EXPECT_FALSE(server.renegotiated());
}

// A connection that cannot refuse (here none is made: the socket is not connected) is named on standard error,
// where a user or packager sees it, once a process: a child process has it to itself.
TEST(ControlRenegotiationDeathTest, aConnectionThatCannotRefuseIsNamedOnStandardErrorOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QString text;
            bool refused = false;
            {
                StderrCapture stderrText;
                QSslSocket unconnected;
                refused = ftpkit::startClientEncryptionRefusingRenegotiation(unconnected);
                refused = ftpkit::startClientEncryptionRefusingRenegotiation(unconnected) || refused;
                text = stderrText.text();
            }
            std::fputs(qPrintable(text), stderr);
            std::fflush(stderr);
            _exit(!refused && text.count(QStringLiteral("renegotiation")) == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Tarvel Quenby: .*renegotiation");
}
