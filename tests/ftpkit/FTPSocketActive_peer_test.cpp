#include "ftpkit/FTPSocket.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using ftpkit::FTPQueue;
using ftpkit::FTPSocket;

// Active mode against vsftpd, clear and with TLS: the kit listens, the server connects, and secured data
// connections resume the control connection's session as vsftpd insists.
class ActiveMode : public ::testing::TestWithParam<VsftpdServer::Security>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }
};

TEST_P(ActiveMode, listsUploadsAndDownloads)
{
    VsftpdServer server;
    ASSERT_TRUE(server.start(GetParam())) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QByteArray content = QByteArray(300000, 'a') + QByteArray(4321, 'z');
    {
        QFile file(local.filePath(QStringLiteral("up.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    FTPSocket socket;
    socket.setUsePassive(false);
    socket.setConnectionType(account.secure ? FTPSocket::SecuredConnection : FTPSocket::PlainConnection);
    QStringList events;
    QObject::connect(&socket, &FTPSocket::OperationCompleted, [&] { events << QStringLiteral("OperationCompleted"); });
    QObject::connect(&socket, &FTPSocket::TCPError, [&](int n) { events << QStringLiteral("TCPError %1").arg(n); });
    QObject::connect(&socket, &FTPSocket::TimedOut, [&] { events << QStringLiteral("TimedOut"); });
    QObject::connect(&socket, &FTPSocket::LoginFailed,
        [&](const ftpkit::FTPResponse &r) { events << QStringLiteral("LoginFailed ") + r.Text; });
    QObject::connect(&socket, &FTPSocket::ProtocolError,
        [&](const ftpkit::FTPResponse &r) { events << QStringLiteral("ProtocolError ") + r.Text; });
    int listed = -1;
    QObject::connect(
        &socket, &FTPSocket::ListReceived, [&](const ftpkit::FTPListing &listing, bool) { listed = listing.Count(); });
    const auto finished = [&] {
        return waitUntil([&] { return !events.isEmpty(); }, 30000)
            && events.first() == QStringLiteral("OperationCompleted");
    };

    socket.Login(account.host, account.port, account.user, account.password);
    ASSERT_TRUE(finished()) << events.join(QLatin1Char('|')).toStdString();

    events.clear();
    FTPQueue queue;
    queue.UploadFile(
        local.filePath(QStringLiteral("up.bin")), account.remoteFolder, QStringLiteral("active.bin"), false, false);
    queue.DownloadFile(
        account.remoteFolder + QStringLiteral("/active.bin"), local.filePath(QStringLiteral("back.bin")), false, false);
    socket.Perform(queue);
    ASSERT_TRUE(finished()) << events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_TRUE(queue.Item(1).Succeeded()) << queue.Item(1).failure.toStdString();
    QFile back(local.filePath(QStringLiteral("back.bin")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);

    events.clear();
    socket.ListFiles(account.remoteFolder, false);
    ASSERT_TRUE(finished()) << events.join(QLatin1Char('|')).toStdString();
    EXPECT_GE(listed, 1);
}

INSTANTIATE_TEST_SUITE_P(Vsftpd, ActiveMode,
    ::testing::Values(VsftpdServer::Security::Plain, VsftpdServer::Security::Tls12, VsftpdServer::Security::Tls13));
