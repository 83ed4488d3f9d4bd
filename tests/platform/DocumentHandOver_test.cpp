#include "platform/DocumentHandOver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::DocumentHandOver;

namespace {

// The second launch runs its blocking send on its own thread, as in its own process, while the first
// instance's event loop runs here.
bool sendFromSecondLaunch(const QString &key, const QStringList &paths, QSignalSpy &received)
{
    auto sent = std::async(std::launch::async, [&] { return DocumentHandOver(key).sendToRunning(paths); });
    received.wait(5000);
    return sent.get();
}

} // namespace

TEST(DocumentHandOver, SecondLaunchHandsItsPathsToTheFirst)
{
    DocumentHandOver first(QStringLiteral("handover-test"));
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &DocumentHandOver::documentsReceived);

    const QStringList paths { QStringLiteral("/tmp/a b.lnkx"), QStringLiteral("relative.kvb"),
        QStringLiteral("/tmp/line\nbreak") };
    ASSERT_TRUE(sendFromSecondLaunch(QStringLiteral("handover-test"), paths, received));
    ASSERT_EQ(received.size(), 1);
    const QStringList got = received.at(0).at(0).toStringList();
    // Relative paths are made absolute where the second launch started.
    EXPECT_EQ(got, (QStringList { paths[0], QFileInfo(QStringLiteral("relative.kvb")).absoluteFilePath(), paths[2] }));

    // Another launch later is heard too.
    received.clear();
    ASSERT_TRUE(sendFromSecondLaunch(QStringLiteral("handover-test"), { QStringLiteral("/x") }, received));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList { "/x" });
}

TEST(DocumentHandOver, SocketIsUserOnlyAndASecondListenerIsRefused)
{
    DocumentHandOver first(QStringLiteral("handover-owner"));
    ASSERT_TRUE(first.listen());
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(first.socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));

    DocumentHandOver second(QStringLiteral("handover-owner"));
    EXPECT_FALSE(second.listen());
}

TEST(DocumentHandOver, NoRunningInstanceAndStaleSocket)
{
    DocumentHandOver nobody(QStringLiteral("handover-none"));
    EXPECT_FALSE(nobody.sendToRunning({ QStringLiteral("/x") }, 500));

    // A socket file left by a crashed instance does not keep the next one from listening.
    const QString path = nobody.socketPath();
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(path));
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
    }
    QFile leftover(path);
    if (!leftover.exists()) {
        // QLocalServer removed it on close; leave a plain file in its place instead.
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
    }
    DocumentHandOver next(QStringLiteral("handover-none"));
    EXPECT_TRUE(next.listen());
}

TEST(DocumentHandOver, GarbageAndOversizedMessagesAreNotDocuments)
{
    DocumentHandOver first(QStringLiteral("handover-garbage"));
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &DocumentHandOver::documentsReceived);

    QLocalSocket unterminated;
    unterminated.connectToServer(first.socketPath());
    ASSERT_TRUE(unterminated.waitForConnected(2000));
    unterminated.write("/no/end");
    unterminated.flush();
    unterminated.disconnectFromServer();

    QLocalSocket flood;
    flood.connectToServer(first.socketPath());
    ASSERT_TRUE(flood.waitForConnected(2000));
    const QByteArray chunk(64 * 1024, 'a');
    for (int i = 0; i < 20 && flood.state() == QLocalSocket::ConnectedState; ++i) {
        flood.write(chunk);
        flood.waitForBytesWritten(200);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(received.wait(300));
    EXPECT_EQ(received.size(), 0);
}
