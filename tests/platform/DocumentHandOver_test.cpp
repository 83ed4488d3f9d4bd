#include "platform/DocumentHandOver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::DocumentHandOver;
using Listening = platform::DocumentHandOver::Listening;
using Sent = platform::DocumentHandOver::Sent;

namespace {

// The second launch runs its blocking send on its own thread, as in its own process, while the first
// instance's event loop runs here.
bool sendFromSecondLaunch(const QString &key, const QStringList &paths, QSignalSpy &received)
{
    auto sent = std::async(std::launch::async, [&] { return DocumentHandOver(key).send(paths) == Sent::Taken; });
    received.wait(5000);
    return sent.get();
}

} // namespace

TEST(DocumentHandOver, SecondLaunchHandsItsPathsToTheFirst)
{
    DocumentHandOver first(QStringLiteral("handover-test"));
    ASSERT_EQ(first.listen(), Listening::Started);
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
    ASSERT_EQ(first.listen(), Listening::Started);
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(first.socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));

    DocumentHandOver second(QStringLiteral("handover-owner"));
    EXPECT_EQ(second.listen(), Listening::AnotherInstance);
}

// Two launches at once both found no instance to hand over to and both listened, Qt's rename taking the name
// from the first. The one that claimed the instance first keeps the other from listening, even before its own
// socket is there; the claim goes with it.
TEST(DocumentHandOver, OfTwoLaunchesOnlyOneListens)
{
    auto first = std::make_unique<DocumentHandOver>(QStringLiteral("handover-race"));
    ASSERT_EQ(first->listen(), Listening::Started);
    // As between its claim and its listen.
    QLocalServer::removeServer(first->socketPath());
    DocumentHandOver second(QStringLiteral("handover-race"));
    EXPECT_EQ(second.listen(), Listening::AnotherInstance);
    EXPECT_FALSE(QFileInfo::exists(second.socketPath()));

    first.reset();
    EXPECT_EQ(second.listen(), Listening::Started);
}

TEST(DocumentHandOver, NoRunningInstanceAndStaleSocket)
{
    DocumentHandOver nobody(QStringLiteral("handover-none"));
    EXPECT_NE(nobody.send({ QStringLiteral("/x") }, 500), Sent::Taken);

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
    EXPECT_EQ(next.listen(), Listening::Started);
}

// While the update starts the new version, the old instance is about to quit: the new one must not
// hand its documents over to it and exit. Should the new one not start, the old one listens again.
TEST(DocumentHandOver, APausedInstanceIsNotFoundUntilItListensAgain)
{
    DocumentHandOver first(QStringLiteral("handover-paused"));
    ASSERT_EQ(first.listen(), Listening::Started);
    QSignalSpy received(&first, &DocumentHandOver::documentsReceived);

    DocumentHandOver::pauseListening();
    EXPECT_FALSE(QFileInfo::exists(first.socketPath()));
    EXPECT_NE(DocumentHandOver(QStringLiteral("handover-paused")).send({ QStringLiteral("/x") }, 500), Sent::Taken);
    // The new version takes the name for itself.
    {
        DocumentHandOver newVersion(QStringLiteral("handover-paused"));
        EXPECT_EQ(newVersion.listen(), Listening::Started);
    }

    DocumentHandOver::resumeListening();
    ASSERT_TRUE(sendFromSecondLaunch(QStringLiteral("handover-paused"), { QStringLiteral("/y") }, received));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList { "/y" });
}

TEST(DocumentHandOver, GarbageAndOversizedMessagesAreNotDocuments)
{
    DocumentHandOver first(QStringLiteral("handover-garbage"));
    ASSERT_EQ(first.listen(), Listening::Started);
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

namespace {

// The shared temporary folder of these cases, with Qt's runtime folder unusable, so the hand-over falls
// back on a folder below the temporary folder, as on a system without a runtime folder.
class WithoutARuntimeFolder : public ::testing::Test
{
protected:
    QTemporaryDir shared;
    QByteArray savedTemp = qgetenv("TMPDIR");
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");

    void SetUp() override
    {
        ASSERT_TRUE(shared.isValid());
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        // Qt takes neither a runtime folder open to others nor its own fallback when that is open too.
        const QString open = shared.filePath(QStringLiteral("open"));
        ASSERT_TRUE(QDir().mkdir(open));
        ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        const passwd *user = getpwuid(geteuid());
        ASSERT_NE(user, nullptr);
        const QString qtFallback = shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
        ASSERT_TRUE(QDir().mkdir(qtFallback));
        ASSERT_EQ(::chmod(QFile::encodeName(qtFallback).constData(), 0755), 0);
        ASSERT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());
    }

    void TearDown() override
    {
        qputenv("TMPDIR", savedTemp);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    QString fallback() const { return shared.filePath(QStringLiteral("tq-run-%1").arg(geteuid())); }
};

TEST_F(WithoutARuntimeFolder, TheFallbackFolderIsMadePrivate)
{
    DocumentHandOver first(QStringLiteral("handover-fallback"));
    EXPECT_TRUE(first.errorText().isEmpty());
    EXPECT_EQ(QFileInfo(first.socketPath()).path(), fallback());
    struct stat info
    {
    };
    ASSERT_EQ(lstat(QFile::encodeName(fallback()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(first.listen(), Listening::Started);
}

// Anyone may make a name in the shared temporary folder: one that is not the user's own private folder
// could hand the user's document paths to another user or keep the program from listening.
TEST_F(WithoutARuntimeFolder, AFallbackFolderThatIsNotTheUsersOwnAndPrivateIsRefused)
{
    const QString elsewhere = shared.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
    struct Case
    {
        const char *what;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        { "a link to an open folder", [&] { ASSERT_TRUE(QFile::link(elsewhere, fallback())); } },
        { "a folder open to others",
            [&] {
                ASSERT_TRUE(QDir().mkdir(fallback()));
                ASSERT_EQ(::chmod(QFile::encodeName(fallback()).constData(), 0777), 0);
            } },
        { "a file",
            [&] {
                QFile file(fallback());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } },
    };
    if (geteuid() == 0) {
        cases.push_back({ "a private folder of another user", [&] {
                             ASSERT_TRUE(QDir().mkdir(fallback()));
                             ASSERT_EQ(::chmod(QFile::encodeName(fallback()).constData(), 0700), 0);
                             ASSERT_EQ(::chown(QFile::encodeName(fallback()).constData(), 65534, 65534), 0);
                         } });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        DocumentHandOver handOver(QStringLiteral("handover-refused"));
        EXPECT_TRUE(handOver.socketPath().isEmpty()) << handOver.socketPath().toStdString();
        EXPECT_TRUE(handOver.errorText().contains(fallback())) << handOver.errorText().toStdString();
        EXPECT_EQ(handOver.listen(), Listening::Failed);
        EXPECT_NE(handOver.send({ QStringLiteral("/x") }, 200), Sent::Taken);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        QFile::remove(fallback());
        QDir().rmdir(fallback());
    }
}

} // namespace
