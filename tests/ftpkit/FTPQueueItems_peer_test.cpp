#include "ftpkit/FTPSocket.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/FileBytes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// What the session's backup copies, merging uploads and removals need of a queue item, on real servers:
// folder downloads that take hidden entries, folder uploads onto a folder that exists, and failures inside a
// folder that name the entry.

using ftpkit::FTPQueue;
using ftpkit::FTPQueueItem;
using ftpkit::FTPSocket;

namespace {

// Every entry below root, hidden ones included, as "path" or "path/" for folders.
QStringList entries(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "");
    }
    found.sort();
    return found;
}

struct Server
{
    std::unique_ptr<PyftpdlibServer> pyftpdlib;
    std::unique_ptr<VsftpdServer> vsftpd;
    PeerAccount account;
};

class FTPQueueItemsPeer : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestCa::trusted());
        if (QByteArray(GetParam()) == "vsftpd-tls") {
            server.vsftpd = std::make_unique<VsftpdServer>();
            ASSERT_TRUE(server.vsftpd->start(VsftpdServer::Security::Tls13))
                << server.vsftpd->errorText().toStdString();
            server.account = server.vsftpd->account();
        } else {
            server.pyftpdlib = std::make_unique<PyftpdlibServer>();
            ASSERT_TRUE(server.pyftpdlib->start({})) << server.pyftpdlib->errorText().toStdString();
            server.account = server.pyftpdlib->account();
        }
        serverSide = server.account.localFolder;
        remote = server.account.remoteFolder;
        if (!remote.endsWith(QLatin1Char('/')))
            remote += QLatin1Char('/');
        QObject::connect(&socket, &FTPSocket::OperationCompleted, [this] { ++finals; });
        QObject::connect(&socket, &FTPSocket::TCPError, [this] { ++finals; });
        QObject::connect(&socket, &FTPSocket::TimedOut, [this] { ++finals; });
        const PeerAccount &a = server.account;
        socket.setConnectionType(a.secure ? FTPSocket::SecuredConnection : FTPSocket::PlainConnection);
        socket.setEncoding(QStringConverter::Utf8);
        ASSERT_TRUE(run([&] { socket.Login(a.host, a.port, a.user, a.password); }));
        ASSERT_TRUE(socket.IsLoggedIn());
    }

    bool run(const std::function<void()> &start)
    {
        const int before = finals;
        start();
        return waitUntil([&] { return finals > before; }, 60000);
    }

    bool perform(const FTPQueue &queue)
    {
        return run([&] { socket.Perform(queue); });
    }

    Server server;
    QString serverSide;
    QString remote;
    FTPSocket socket;
    int finals = 0;
    QTemporaryDir local;
};

TEST_P(FTPQueueItemsPeer, aFolderDownloadTakesHiddenEntriesOnlyWhenAsked)
{
    writeFile(serverSide + QStringLiteral("/site/.htaccess"), "deny");
    writeFile(serverSide + QStringLiteral("/site/index.html"), "<p>");
    writeFile(serverSide + QStringLiteral("/site/.git/HEAD"), "ref");
    writeFile(serverSide + QStringLiteral("/site/pics/.thumbs"), "t");
    server.account.handOver(serverSide + QStringLiteral("/site"));

    FTPQueue queue;
    queue.DownloadDirectory(remote + QStringLiteral("site"), local.filePath(QStringLiteral("visible")), true, false);
    const int whole
        = queue.DownloadDirectory(remote + QStringLiteral("site"), local.filePath(QStringLiteral("all")), true, false);
    queue.setAllFiles(whole);
    ASSERT_TRUE(perform(queue));
    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_TRUE(queue.Item(1).Succeeded()) << queue.Item(1).failure.toStdString();
    EXPECT_EQ(entries(local.filePath(QStringLiteral("visible"))), (QStringList { "index.html", "pics/" }));
    EXPECT_EQ(entries(local.filePath(QStringLiteral("all"))),
        (QStringList { ".git/", ".git/HEAD", ".htaccess", "index.html", "pics/", "pics/.thumbs" }));
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("all/.git/HEAD"))), "ref");
}

TEST_P(FTPQueueItemsPeer, aFolderUploadMergesIntoAFolderThatExists)
{
    writeFile(serverSide + QStringLiteral("/docs/old.txt"), "kept");
    writeFile(serverSide + QStringLiteral("/docs/same.bin"), "old");
    server.account.handOver(serverSide + QStringLiteral("/docs"));
    writeFile(local.filePath(QStringLiteral("docs/same.bin")), "new");
    writeFile(local.filePath(QStringLiteral("docs/sub/deep.bin")), "deep");
    writeFile(serverSide + QStringLiteral("/plain"), "a file, not a folder");
    server.account.handOver(serverSide + QStringLiteral("/plain"));
    writeFile(local.filePath(QStringLiteral("plain/x.bin")), "x");

    FTPQueue queue;
    queue.UploadFolder(local.filePath(QStringLiteral("docs")), remote, QStringLiteral("docs"), false, true);
    queue.UploadFolder(local.filePath(QStringLiteral("plain")), remote, QStringLiteral("plain"), false, true);
    ASSERT_TRUE(perform(queue));
    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/docs/old.txt")), "kept");
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/docs/same.bin")), "new");
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/docs/sub/deep.bin")), "deep");
    // A file of that name is no folder to merge into: the item fails with the refusal of MKD.
    EXPECT_EQ(queue.Item(1).result, FTPQueueItem::Result::Failed);
    EXPECT_FALSE(queue.Item(1).failure.isEmpty());
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/plain")), "a file, not a folder");
}

TEST_P(FTPQueueItemsPeer, aFolderUploadTakesHiddenEntriesOnlyWhenAsked)
{
    writeFile(local.filePath(QStringLiteral("site/.htaccess")), "deny");
    writeFile(local.filePath(QStringLiteral("site/index.html")), "<p>");
    writeFile(local.filePath(QStringLiteral("site/.git/HEAD")), "ref");
    writeFile(local.filePath(QStringLiteral("site/pics/.thumbs")), "t");

    FTPQueue queue;
    queue.UploadFolder(local.filePath(QStringLiteral("site")), remote, QStringLiteral("visible"), true, false);
    const int whole
        = queue.UploadFolder(local.filePath(QStringLiteral("site")), remote, QStringLiteral("all"), true, false);
    queue.setAllFiles(whole);
    ASSERT_TRUE(perform(queue));
    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_TRUE(queue.Item(1).Succeeded()) << queue.Item(1).failure.toStdString();
    EXPECT_EQ(entries(serverSide + QStringLiteral("/visible")), (QStringList { "index.html", "pics/" }));
    EXPECT_EQ(entries(serverSide + QStringLiteral("/all")),
        (QStringList { ".git/", ".git/HEAD", ".htaccess", "index.html", "pics/", "pics/.thumbs" }));
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/all/.git/HEAD")), "ref");
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPQueueItemsPeer, ::testing::Values("pyftpdlib", "vsftpd-tls"));

// A removal that fails inside a folder says which entry stayed, not only the server's reply.
TEST(FTPQueueItemsRefused, aFailureInsideAFolderNamesTheEntry)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.refuse = { QStringLiteral("DELE:locked.bin") };
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/box/free.bin"), "1");
    writeFile(account.localFolder + QStringLiteral("/box/inner/locked.bin"), "2");

    FTPSocket socket;
    int finals = 0;
    QObject::connect(&socket, &FTPSocket::OperationCompleted, [&] { ++finals; });
    socket.setEncoding(QStringConverter::Utf8);
    socket.Login(account.host, account.port, account.user, account.password);
    ASSERT_TRUE(waitUntil([&] { return finals == 1; }));
    FTPQueue queue;
    queue.Delete(QStringLiteral("/box"), true);
    queue.Delete(QStringLiteral("/box/inner/locked.bin"), false);
    socket.Perform(queue);
    ASSERT_TRUE(waitUntil([&] { return finals == 2; }, 60000));

    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(queue.Item(0).failure.startsWith(QStringLiteral("/box/inner/locked.bin: 550 ")))
        << queue.Item(0).failure.toStdString();
    // The item's own path needs no naming.
    EXPECT_TRUE(queue.Item(1).failure.startsWith(QStringLiteral("550 "))) << queue.Item(1).failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(account.localFolder + QStringLiteral("/box/free.bin")));
    EXPECT_TRUE(QFileInfo::exists(account.localFolder + QStringLiteral("/box/inner/locked.bin")));
}

} // namespace
