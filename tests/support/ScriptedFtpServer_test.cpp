#include "support/ScriptedFtpServer.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace {

// A bare client: the scripted server must be checked without the kit it will test.
class RawClient
{
public:
    explicit RawClient(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }

    QByteArray line()
    {
        waitUntil([&] { return received.contains('\n') || !grab(); }, 5000);
        grab();
        const qsizetype end = received.indexOf('\n');
        if (end < 0)
            return {};
        const QByteArray text = received.left(end + 1);
        received.remove(0, end + 1);
        return text;
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }

    QTcpSocket socket;

private:
    bool grab()
    {
        received += socket.readAll();
        return socket.state() != QAbstractSocket::UnconnectedState;
    }
    QByteArray received;
};

quint16 passivePort(const QByteArray &reply)
{
    const qsizetype open = reply.indexOf('(');
    const QList<QByteArray> numbers = reply.mid(open + 1, reply.indexOf(')') - open - 1).split(',');
    return quint16(numbers.value(4).toInt() * 256 + numbers.value(5).toInt());
}

} // namespace

TEST(ScriptedFtpServer, followsTheScriptAndRecordsEveryCommand)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.setGreeting("220-Welcome\n220 Ready");
    server.expect("USER *", "331 Password please.");
    server.expect("PASS *", "230-Line one\n Line two\n230 Logged in.");
    server.answer("NOOP", "200 Fine.");

    RawClient client(server.port());
    EXPECT_EQ(client.line(), "220-Welcome\r\n");
    EXPECT_EQ(client.line(), "220 Ready\r\n");
    client.send("NOOP\r\nPASS early\r\nUSER ann\r\n");
    EXPECT_EQ(client.line(), "200 Fine.\r\n");
    EXPECT_EQ(client.line(), "502 Unexpected command.\r\n");
    EXPECT_EQ(client.line(), "331 Password please.\r\n");
    client.send("PASS a\rb\r\n");
    EXPECT_EQ(client.line(), "230-Line one\r\n");
    EXPECT_EQ(client.line(), " Line two\r\n");
    EXPECT_EQ(client.line(), "230 Logged in.\r\n");

    EXPECT_TRUE(server.scriptDone());
    EXPECT_EQ(server.commands(), (QList<QByteArray> { "NOOP", "PASS early", "USER ann", "PASS a\rb" }));
    EXPECT_EQ(server.unexpected(), QList<QByteArray> { "PASS early" });
    EXPECT_TRUE(server.controlBytes().contains("a\rb\r\n"));
}

TEST(ScriptedFtpServer, sends421AndDropsTheControlConnection)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    server.expect("USER *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("421 Too many users.");
        s.dropControl();
    });
    RawClient client(server.port());
    EXPECT_EQ(client.line(), "220 Scripted server ready.\r\n");
    client.send("USER x\r\n");
    EXPECT_EQ(client.line(), "421 Too many users.\r\n");
    EXPECT_TRUE(waitUntil([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
}

TEST(ScriptedFtpServer, passiveReplyNamesAnotherHostButListensOnLoopback)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    const QByteArray reply = server.passiveReply(QHostAddress(QStringLiteral("10.9.8.7")));
    EXPECT_TRUE(reply.startsWith("227 Entering Passive Mode (10,9,8,7,")) << reply.constData();

    bool sent = false;
    server.sendData("listing bytes", [&] { sent = true; });
    QTcpSocket data;
    data.connectToHost(QHostAddress::LocalHost, passivePort(reply));
    QByteArray got;
    EXPECT_TRUE(waitUntil(
        [&] {
            got += data.readAll();
            return sent && data.state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    got += data.readAll();
    EXPECT_EQ(got, "listing bytes");
    EXPECT_EQ(server.dataConnections(), 1);
}

TEST(ScriptedFtpServer, resetsTheDataConnectionAfterPartOfTheData)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    const QByteArray reply = server.passiveReply();
    QTcpSocket data;
    data.connectToHost(QHostAddress::LocalHost, passivePort(reply));
    ASSERT_TRUE(waitUntil([&] { return server.dataConnections() == 1; }, 5000));
    QSignalSpy errors(&data, &QAbstractSocket::errorOccurred);
    server.sendData("half of it", {}, ScriptedFtpServer::DataEnd::Reset);
    QByteArray got;
    EXPECT_TRUE(waitUntil(
        [&] {
            got += data.readAll();
            return data.state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    EXPECT_EQ(got, "half of it");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.first().first().value<QAbstractSocket::SocketError>(), QAbstractSocket::RemoteHostClosedError);
}

TEST(ScriptedFtpServer, receivesAnUploadUntilTheClientCloses)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.start());
    QByteArray uploaded;
    bool done = false;
    server.receiveData([&](const QByteArray &bytes) {
        uploaded = bytes;
        done = true;
    });
    QTcpSocket data;
    data.connectToHost(QHostAddress::LocalHost, passivePort(server.passiveReply()));
    ASSERT_TRUE(data.waitForConnected(5000));
    const QByteArray payload(300000, 'u');
    data.write(payload);
    data.disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(uploaded, payload);
}

TEST(ScriptedFtpServer, stopsReadingAnUploadEarlyThenResetsOrKeepsTheConnection)
{
    // The kit's tests of an early success rely on it: the server has what came first, and the rest stays with
    // the client's kernel, untaken, until the reset or for as long as the connection is kept.
    for (const auto after : { ScriptedFtpServer::AfterStop::Reset, ScriptedFtpServer::AfterStop::KeepOpen }) {
        const bool reset = after == ScriptedFtpServer::AfterStop::Reset;
        SCOPED_TRACE(reset ? "reset" : "kept open");
        ScriptedFtpServer server;
        ASSERT_TRUE(server.start());
        server.setDataReceiveBuffer(4096);
        QByteArray uploaded;
        bool done = false;
        server.receiveDataThenStop(50000, after, [&](const QByteArray &bytes) {
            uploaded = bytes;
            done = true;
        });
        QTcpSocket data;
        data.connectToHost(QHostAddress::LocalHost, passivePort(server.passiveReply()));
        ASSERT_TRUE(data.waitForConnected(5000));
        QSignalSpy errors(&data, &QAbstractSocket::errorOccurred);
        const QByteArray payload(150000, 'u');
        data.write(payload);
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
        EXPECT_GE(uploaded.size(), 50000);
        EXPECT_LT(uploaded.size(), payload.size());
        if (reset) {
            EXPECT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 5000));
        } else {
            // Still connected, the rest with Qt or the kernel: nothing reads it any more.
            int unacknowledged = 0;
            ASSERT_EQ(::ioctl(int(data.socketDescriptor()), SIOCOUTQ, &unacknowledged), 0);
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(data.state(), QAbstractSocket::ConnectedState);
            EXPECT_GT(data.bytesToWrite() + unacknowledged, 0);
        }
    }
}

TEST(ScriptedFtpServer, listingHelpersKeepNamesVerbatim)
{
    for (const QByteArray &name : { QByteArray("../x"), QByteArray("/etc/x"), QByteArray("a/b") })
        EXPECT_TRUE(ScriptedFtpServer::listingLine(name, 5).endsWith(" " + name + "\r\n"));
    EXPECT_TRUE(ScriptedFtpServer::listingLine("dir", 0, true).startsWith("drwx"));
    const QByteArray many = ScriptedFtpServer::manyEntriesListing(100000);
    EXPECT_EQ(many.count("\r\n"), 100000);
    EXPECT_TRUE(many.contains(" file099999.txt\r\n"));
}
