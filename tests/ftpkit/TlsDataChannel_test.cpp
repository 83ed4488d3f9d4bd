#include "ftpkit/TlsDataChannel.h"
#include "peers/TestCa.h"
#include "support/FileBytes.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QSslCertificate>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

using ftpkit::TlsDataChannel;

namespace {

// The server's end of a data connection, driven by hand: it reads only when told, so the channel's sends meet
// a full socket exactly where the test wants them to.
class HandServer
{
public:
    HandServer(int fd, const TestCa &ca, int maxVersion)
        : m_fd(fd)
    {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_max_proto_version(m_context, maxVersion);
        SSL_CTX_use_certificate_file(m_context, qPrintable(ca.serverCertFile()), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_context, qPrintable(ca.serverKeyFile()), SSL_FILETYPE_PEM);
        m_ssl = SSL_new(m_context);
        SSL_set_fd(m_ssl, fd);
        SSL_set_accept_state(m_ssl);
    }
    ~HandServer()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_context);
        close();
    }

    bool handshake() { return SSL_do_handshake(m_ssl) == 1 || (ERR_clear_error(), false); }
    // Reads what has come; false once the stream has ended (endedInOrder() says how).
    bool read()
    {
        char buffer[64 * 1024];
        for (;;) {
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            const int error = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            if (error == SSL_ERROR_WANT_READ)
                return true;
            m_inOrder = error == SSL_ERROR_ZERO_RETURN;
            return false;
        }
    }
    bool endedInOrder() const { return m_inOrder; }
    bool write(QByteArrayView data)
    {
        const bool written = SSL_write(m_ssl, data.data(), int(data.size())) == int(data.size());
        ERR_clear_error();
        return written;
    }
    // TLS 1.2: asks the client for a new handshake, in which this server presents another certificate.
    void renegotiateWith(const QString &certFile, const QString &keyFile)
    {
        SSL_use_certificate_file(m_ssl, qPrintable(certFile), SSL_FILETYPE_PEM);
        SSL_use_PrivateKey_file(m_ssl, qPrintable(keyFile), SSL_FILETYPE_PEM);
        SSL_set_options(m_ssl, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION); // a full handshake
        SSL_renegotiate(m_ssl);
        SSL_do_handshake(m_ssl); // the HelloRequest goes; the rest comes as the server reads
        ERR_clear_error();
    }
    bool renegotiating() const { return SSL_renegotiate_pending(m_ssl) == 1; }
    // TLS 1.3: new keys for what this server sends next, and a request that the client changes its own.
    bool requestKeyUpdate() { return SSL_key_update(m_ssl, SSL_KEY_UPDATE_REQUESTED) == 1; }
    // close_notify, then the end of the stream.
    void closeInOrder()
    {
        SSL_shutdown(m_ssl);
        ERR_clear_error();
        close();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray received;

private:
    int m_fd;
    SSL_CTX *m_context = nullptr;
    SSL *m_ssl = nullptr;
    bool m_inOrder = false;
};

class TlsChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestCa::trusted());
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        server = std::make_unique<HandServer>(fds[1], TestCa::instance(), maxVersion);
        QFile pem(TestCa::instance().serverCertFile());
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
        TlsDataChannel::Peer peer;
        peer.session = session;
        peer.certificate = QSslCertificate(pem.readAll()).toDer();
        peer.name = QStringLiteral("127.0.0.1");
        channel = std::make_unique<TlsDataChannel>(fds[0], peer, nullptr);
        bool secured = false;
        QObject::connect(channel.get(), &TlsDataChannel::secured, [&secured] { secured = true; });
        QObject::connect(channel.get(), &TlsDataChannel::drained, [this](const QString &failure) {
            drained = true;
            drainFailure = failure;
        });
        channel->start();
        bool accepted = false;
        ASSERT_TRUE(waitUntil([&] { return (accepted = accepted || server->handshake()) && secured; }, 5000));
    }

    // Writes until the socket and the channel take no more, as an upload does while the server does not read.
    qint64 writeUntilFull(QByteArrayView data)
    {
        qint64 taken = 0;
        while (taken < data.size()) {
            const qint64 n = channel->write(data.data() + taken, data.size() - taken);
            if (n <= 0)
                break;
            taken += n;
        }
        return taken;
    }

    // What read() gives whenever the channel says it is readable, until the stream ends.
    void readAsItComes()
    {
        QObject::connect(channel.get(), &TlsDataChannel::readable, [this] {
            char buffer[4096];
            qint64 n = 0;
            while ((n = channel->read(buffer, sizeof buffer)) > 0)
                received.append(buffer, n);
        });
    }

    int maxVersion = TLS1_3_VERSION;
    QByteArray session; // the control connection's, to resume
    std::unique_ptr<HandServer> server;
    std::unique_ptr<TlsDataChannel> channel;
    QByteArray received;
    bool drained = false;
    QString drainFailure;
};

TEST_F(TlsChannel, whatTheSocketCouldNotTakeGoesInOrderOnceTheServerReads)
{
    const QByteArray data = patternedBytes(6 * 1024 * 1024);
    qint64 taken = writeUntilFull(data);
    ASSERT_LT(taken, data.size()); // the server has read nothing: the socket is full

    QObject::connect(channel.get(), &TlsDataChannel::writable, [&] {
        taken += writeUntilFull(QByteArrayView(data).sliced(taken));
        if (taken == data.size())
            channel->finishSending();
        else
            channel->awaitWritable();
    });
    channel->awaitWritable();
    ASSERT_TRUE(waitUntil([&] { return !server->read(); }, 10000));
    EXPECT_TRUE(server->endedInOrder()); // close_notify came after the last record
    EXPECT_TRUE(server->received == data) << server->received.size();
    server->close();
    ASSERT_TRUE(waitUntil([&] { return drained; }, 5000));
    EXPECT_TRUE(drainFailure.isEmpty()) << drainFailure.toStdString();
}

TEST_F(TlsChannel, recordsTakenButNeverSentFailTheEnd)
{
    // OpenSSL counts the records the channel holds as written: if the server goes before they are sent, the
    // end must say so, not look like a server that read everything and closed in order.
    const QByteArray data(6 * 1024 * 1024, 'z');
    ASSERT_LT(writeUntilFull(data), data.size());
    server->close();
    channel->finishSending();
    ASSERT_TRUE(waitUntil([&] { return drained; }, 5000));
    EXPECT_FALSE(drainFailure.isEmpty());
}

class TlsChannelAnswered : public TlsChannel, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TlsChannelAnswered, beforeTheServerTookEveryByteTheUploadWaitsForItsReadingOrItsReset)
{
    // Every record is with the kernel and our end has gone when the server answers, but it has read nothing:
    // only its reading it all ends the upload whole (its end left open); its close with the bytes unread fails it.
    const bool reads = GetParam();
    const QByteArray data = patternedBytes(60 * 1000);
    ASSERT_EQ(writeUntilFull(data), data.size());
    channel->finishSending();
    channel->serverAnswered();
    EXPECT_FALSE(drained);
    if (reads) {
        ASSERT_TRUE(waitUntil([&] { return !server->read(); }, 5000));
        EXPECT_TRUE(server->endedInOrder());
        EXPECT_TRUE(server->received == data) << server->received.size();
    } else {
        server->close();
    }
    ASSERT_TRUE(waitUntil([&] { return drained; }, 5000));
    EXPECT_EQ(drainFailure.isEmpty(), reads) << drainFailure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Upload, TlsChannelAnswered, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "readsItAll" : "closesUnread"; });

class TlsChannel12 : public TlsChannel
{
protected:
    TlsChannel12() { maxVersion = TLS1_2_VERSION; }
};

TEST_F(TlsChannel12, aRenegotiationIsRefusedAndEndsTheConnection)
{
    // A TLS 1.2 server may ask for a new handshake mid-transfer and present another certificate in it: the
    // data connection never takes part, so the certificate checked at its start stays the only one.
    readAsItComes();
    ASSERT_TRUE(server->write("before"));
    server->renegotiateWith(TestCa::instance().otherServerCertFile(), TestCa::instance().otherServerKeyFile());
    bool serverFailed = false;
    bool wroteAfter = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            serverFailed = serverFailed || !server->read();
            if (!serverFailed && !wroteAfter && !server->renegotiating())
                wroteAfter = server->write("after"); // the new handshake is done
            return channel->end() != TlsDataChannel::End::Open || received.contains("after");
        },
        5000));
    EXPECT_EQ(channel->end(), TlsDataChannel::End::Failed);
    EXPECT_EQ(received, QByteArray("before"));
    EXPECT_TRUE(serverFailed);
}

// The kit's log lines, from before the channel starts.
class TlsChannelLogged : public TlsChannel
{
protected:
    TlsChannelLogged()
    {
        s_logged = &logged;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (s_logged && context.category == QLatin1String("tq.ftpkit"))
                s_logged->append(message);
        });
    }
    ~TlsChannelLogged() override
    {
        qInstallMessageHandler(m_previous);
        s_logged = nullptr;
    }

    QStringList logged;

private:
    static inline QStringList *s_logged = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class TlsChannelUnreadableSession : public TlsChannelLogged
{
protected:
    TlsChannelUnreadableSession() { session = "not a TLS session"; }
};

TEST_F(TlsChannelUnreadableSession, isLoggedAndTheHandshakeGoesOnWithoutIt)
{
    // A server that requires the control connection's session to be resumed refuses the data connection then:
    // the log says why.
    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged.first().contains(QStringLiteral("session cannot be resumed"))) << logged.first().toStdString();
    EXPECT_EQ(channel->end(), TlsDataChannel::End::Open);
}

TEST_F(TlsChannel, whatOpenSslAlreadyTookFromTheSocketIsReadWithoutAnotherWake)
{
    // A download reads a turn's worth, then waits: records OpenSSL has already taken from the socket are
    // announced by no notifier, and must come all the same.
    const QByteArray data = patternedBytes(60 * 1024);
    ASSERT_TRUE(server->write(data));
    QObject::connect(channel.get(), &TlsDataChannel::readable, [this] {
        char buffer[1000];
        const qint64 n = channel->read(buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
        channel->awaitReadable();
    });
    EXPECT_TRUE(waitUntil([&] { return received.size() == data.size(); }, 10000)) << received.size();
    EXPECT_TRUE(received == data);
    EXPECT_EQ(channel->end(), TlsDataChannel::End::Open);
}

TEST_F(TlsChannel, aKeyUpdateAskedWhileTheUploadFillsTheSocketIsReadAndAnswered)
{
    // Mid-upload, with the socket full, a TLS 1.3 server changes its keys, asks for ours to change and sends
    // more. The read must go on with the new keys, and the answer (OpenSSL sends it before the next record)
    // must not break the upload that waits to go on.
    const QByteArray data = patternedBytes(6 * 1024 * 1024);
    qint64 taken = writeUntilFull(data);
    ASSERT_LT(taken, data.size());
    readAsItComes();
    ASSERT_TRUE(server->requestKeyUpdate());
    ASSERT_TRUE(server->write("after the new keys"));
    EXPECT_TRUE(waitUntil([&] { return received.size() > 0 || channel->end() != TlsDataChannel::End::Open; }, 5000));
    EXPECT_EQ(received, QByteArray("after the new keys"));

    QObject::connect(channel.get(), &TlsDataChannel::writable, [&] {
        taken += writeUntilFull(QByteArrayView(data).sliced(taken));
        if (taken == data.size())
            channel->finishSending();
        else
            channel->awaitWritable();
    });
    channel->awaitWritable();
    ASSERT_TRUE(waitUntil([&] { return !server->read(); }, 10000));
    EXPECT_TRUE(server->endedInOrder());
    EXPECT_TRUE(server->received == data) << server->received.size();
    EXPECT_EQ(channel->end(), TlsDataChannel::End::Open) << channel->errorString().toStdString();
}

struct StreamEnd
{
    const char *name;
    TlsDataChannel::End end;
};

class TlsChannelEnd : public TlsChannel, public ::testing::WithParamInterface<StreamEnd>
{
};

TEST_P(TlsChannelEnd, theReadAfterTheLastBytesSaysHowTheServerEnded)
{
    // Only close_notify says the data is whole: a bare end of the stream may be anyone's on the path.
    const QByteArray data = patternedBytes(50000);
    readAsItComes();
    switch (GetParam().end) {
    case TlsDataChannel::End::CloseNotify:
        ASSERT_TRUE(server->write(data));
        server->closeInOrder();
        break;
    case TlsDataChannel::End::NoCloseNotify:
        ASSERT_TRUE(server->write(data));
        server->close();
        break;
    default:
        // A server that closes with bytes it never read resets the connection.
        ASSERT_GT(channel->write("unread", 6), 0);
        ASSERT_TRUE(server->write(data));
        server->close();
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return channel->end() != TlsDataChannel::End::Open; }, 5000));
    EXPECT_EQ(channel->end(), GetParam().end) << channel->errorString().toStdString();
    EXPECT_TRUE(received == data) << received.size();
    if (GetParam().end == TlsDataChannel::End::Failed) {
        EXPECT_TRUE(channel->errorString().contains(QStringLiteral("reset"))) << channel->errorString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, TlsChannelEnd,
    ::testing::Values(StreamEnd { "closeNotify", TlsDataChannel::End::CloseNotify },
        StreamEnd { "bareEnd", TlsDataChannel::End::NoCloseNotify },
        StreamEnd { "reset", TlsDataChannel::End::Failed }),
    [](const ::testing::TestParamInfo<StreamEnd> &info) { return std::string(info.param.name); });

} // namespace
