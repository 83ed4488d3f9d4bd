#include "ftpkit/FTPSocket.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/FileBytes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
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

// An item's commit runs once it succeeded and before the next item starts, the server's item still there;
// a commit that fails fails its item, and the removal that depends on it is skipped.
TEST_P(FTPQueueItemsPeer, aCommitRunsBeforeTheNextItemAndItsFailureKeepsWhatDependsOnIt)
{
    writeFile(serverSide + QStringLiteral("/kept.bin"), "kept");
    writeFile(serverSide + QStringLiteral("/gone.bin"), "gone");
    writeFile(serverSide + QStringLiteral("/site/a.txt"), "a");
    server.account.handOver(serverSide + QStringLiteral("/kept.bin"));
    server.account.handOver(serverSide + QStringLiteral("/gone.bin"));
    server.account.handOver(serverSide + QStringLiteral("/site"));

    FTPQueue queue;
    QStringList seen; // what each commit found, in order
    const auto commitOf = [&](const QString &name, const QString &copy, const QString &answer) {
        return [&, name, copy, answer] {
            seen << name + (QFileInfo::exists(copy) ? " copied" : " missing")
                    + (QFileInfo::exists(serverSide + "/" + name) ? ", still there" : ", gone");
            return answer;
        };
    };
    const QString keptCopy = local.filePath(QStringLiteral("kept.bin"));
    const QString goneCopy = local.filePath(QStringLiteral("gone.bin"));
    const QString siteCopy = local.filePath(QStringLiteral("site"));
    const int kept = queue.DownloadFile(remote + QStringLiteral("kept.bin"), keptCopy, true, false);
    queue.setCommit(kept, commitOf(QStringLiteral("kept.bin"), keptCopy, QStringLiteral("The copy is not kept.")));
    queue.setDependsOnPrevious(queue.Delete(remote + QStringLiteral("kept.bin"), false));
    const int gone = queue.DownloadFile(remote + QStringLiteral("gone.bin"), goneCopy, true, false);
    queue.setCommit(gone, commitOf(QStringLiteral("gone.bin"), goneCopy, QString()));
    queue.setDependsOnPrevious(queue.Delete(remote + QStringLiteral("gone.bin"), false));
    const int site = queue.DownloadDirectory(remote + QStringLiteral("site"), siteCopy, true, false);
    queue.setCommit(site, commitOf(QStringLiteral("site"), siteCopy + "/a.txt", QString()));
    queue.setDependsOnPrevious(queue.Delete(remote + QStringLiteral("site"), true));
    ASSERT_TRUE(perform(queue));

    EXPECT_EQ(seen,
        (QStringList { "kept.bin copied, still there", "gone.bin copied, still there", "site copied, still there" }));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_EQ(queue.Item(0).failure, QStringLiteral("The copy is not kept."));
    EXPECT_EQ(queue.Item(1).result, FTPQueueItem::Result::Skipped);
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/kept.bin")), "kept");
    for (int i = 2; i < queue.Count(); ++i)
        EXPECT_TRUE(queue.Item(i).Succeeded()) << i << ": " << queue.Item(i).failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(serverSide + QStringLiteral("/gone.bin")));
    EXPECT_FALSE(QFileInfo::exists(serverSide + QStringLiteral("/site")));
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

// A folder download that asks before replacing: each file inside that would replace a local file waits,
// with no reply timer running, until it is answered. ReplaceLocalFile brings it down in place of the local
// one; Abort stops the queue there and the local file stays. New files, a link or a folder in a file's
// place, and the item's own target are never asked about.
TEST_P(FTPQueueItemsPeer, aFolderDownloadWaitsForTheAnswerBeforeItReplacesALocalFile)
{
    writeFile(serverSide + QStringLiteral("/album/a.bin"), "server a");
    writeFile(serverSide + QStringLiteral("/album/c.bin"), "server c");
    writeFile(serverSide + QStringLiteral("/album/d.bin"), "server d");
    writeFile(serverSide + QStringLiteral("/album/new.bin"), "new");
    writeFile(serverSide + QStringLiteral("/album/sub/e.bin"), "server e");
    writeFile(serverSide + QStringLiteral("/solo.bin"), "server solo");
    server.account.handOver(serverSide + QStringLiteral("/album"));
    server.account.handOver(serverSide + QStringLiteral("/solo.bin"));
    const QString mine = local.filePath(QStringLiteral("album"));
    writeFile(mine + QStringLiteral("/a.bin"), "mine a");
    QDir().mkpath(mine + QStringLiteral("/c.bin"));
    ASSERT_TRUE(QFile::link(local.filePath(QStringLiteral("elsewhere")), mine + QStringLiteral("/d.bin")));
    writeFile(local.filePath(QStringLiteral("solo.bin")), "mine solo");

    QStringList asked;
    QObject::connect(&socket, &FTPSocket::LocalFileExists, [&](const QString &remotePath, const QString &localFile) {
        asked << QDir(remote).relativeFilePath(remotePath) + QStringLiteral(" > ")
                + QDir(local.path()).relativeFilePath(localFile);
        asked.sort();
    });
    bool aborted = false;
    QObject::connect(&socket, &FTPSocket::AbortSuccess, [&] { aborted = true; });
    socket.setTimeoutInterval(std::chrono::milliseconds(300));
    FTPQueue queue;
    queue.DownloadFile(remote + QStringLiteral("solo.bin"), local.filePath(QStringLiteral("solo.bin")), true, false);
    queue.setAskBeforeReplacing(queue.DownloadDirectory(remote + QStringLiteral("album"), mine, true, false));

    // Abort: the queue ends there, the local file as it was; the item's own target came down unasked.
    socket.Perform(queue);
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, 60000));
    EXPECT_EQ(asked, QStringList { "album/a.bin > album/a.bin" });
    socket.Abort(true);
    ASSERT_TRUE(waitUntil([&] { return aborted; }));
    EXPECT_TRUE(socket.IsIdle());
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "mine a");
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("solo.bin"))), "server solo");
    // What came down before the question (the listing's order decides) goes, so only a.bin asks again.
    QFile::remove(mine + QStringLiteral("/new.bin"));
    QDir(mine + QStringLiteral("/sub")).removeRecursively();

    // Answered later: the queue waits, longer than its reply timer (the user's time is not the server's),
    // then goes on.
    asked.clear();
    socket.Perform(queue);
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, 60000));
    QTest::qWait(600);
    EXPECT_TRUE(socket.IsBusy());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "mine a");
    ASSERT_TRUE(run([&] { socket.ReplaceLocalFile(); }));
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "server a");
    EXPECT_EQ(readFile(mine + QStringLiteral("/new.bin")), "new");
    EXPECT_EQ(readFile(mine + QStringLiteral("/sub/e.bin")), "server e");
    // The link and the folder in the way fail on their own, unasked and untouched.
    EXPECT_TRUE(QFileInfo(mine + QStringLiteral("/d.bin")).isSymLink());
    EXPECT_TRUE(QFileInfo(mine + QStringLiteral("/c.bin")).isDir());
    EXPECT_FALSE(queue.Item(1).Succeeded());

    // Answered inside the signal: every file there now is asked about, at every level, and replaced.
    writeFile(mine + QStringLiteral("/a.bin"), "mine a");
    writeFile(mine + QStringLiteral("/sub/e.bin"), "mine e");
    asked.clear();
    const auto answerAtOnce
        = QObject::connect(&socket, &FTPSocket::LocalFileExists, &socket, &FTPSocket::ReplaceLocalFile);
    ASSERT_TRUE(perform(queue));
    QObject::disconnect(answerAtOnce);
    EXPECT_EQ(asked,
        (QStringList {
            "album/a.bin > album/a.bin", "album/new.bin > album/new.bin", "album/sub/e.bin > album/sub/e.bin" }));
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "server a");
    EXPECT_EQ(readFile(mine + QStringLiteral("/sub/e.bin")), "server e");

    // Without the flag nothing is asked.
    writeFile(mine + QStringLiteral("/a.bin"), "mine again");
    asked.clear();
    FTPQueue plain;
    plain.DownloadDirectory(remote + QStringLiteral("album"), mine, true, false);
    ASSERT_TRUE(perform(plain));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "server a");
}

// A folder download that asks: a file put in place of one of its files while that one comes down was never
// asked about, and stays; the item fails naming it. One that was there at its turn, answered, is replaced.
TEST_P(FTPQueueItemsPeer, aFolderDownloadThatAsksNeverReplacesAFilePutThereMeanwhile)
{
    writeFile(serverSide + QStringLiteral("/album/a.bin"), "server a");
    writeFile(serverSide + QStringLiteral("/album/b.bin"), "server b");
    server.account.handOver(serverSide + QStringLiteral("/album"));
    const QString mine = local.filePath(QStringLiteral("album"));
    writeFile(mine + QStringLiteral("/b.bin"), "mine b");

    QStringList asked;
    QObject::connect(&socket, &FTPSocket::LocalFileExists, &socket, [&](const QString &, const QString &localFile) {
        asked << QFileInfo(localFile).fileName();
        socket.ReplaceLocalFile();
    });
    QObject::connect(&socket, &FTPSocket::ProgressChange, &socket, [&](const QString &, const QString &detail) {
        if (detail == QLatin1String("Transferring \"a.bin\""))
            writeFile(mine + QStringLiteral("/a.bin"), "saved meanwhile");
    });
    FTPQueue queue;
    queue.setAskBeforeReplacing(queue.DownloadDirectory(remote + QStringLiteral("album"), mine, true, false));
    ASSERT_TRUE(perform(queue));
    EXPECT_EQ(asked, QStringList { QStringLiteral("b.bin") });
    EXPECT_EQ(readFile(mine + QStringLiteral("/a.bin")), "saved meanwhile");
    EXPECT_EQ(readFile(mine + QStringLiteral("/b.bin")), "server b");
    EXPECT_EQ(entries(mine), (QStringList { "a.bin", "b.bin" }));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(queue.Item(0).failure.endsWith(
        QStringLiteral("/album/a.bin: The downloaded file could not be saved: a file of that name was put there "
                       "while it came down, and it was left as it is")))
        << queue.Item(0).failure.toStdString();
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
