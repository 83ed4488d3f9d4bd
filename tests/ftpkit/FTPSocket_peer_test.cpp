#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPSocket.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/FileBytes.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using ftpkit::FTPListing;
using ftpkit::FTPQueue;
using ftpkit::FTPQueueItem;
using ftpkit::FTPResponse;
using ftpkit::FTPSocket;

namespace {

enum class Peer { Pyftpdlib, PyftpdlibTls, Vsftpd, VsftpdTls12, VsftpdTls13 };

struct PeerCase
{
    const char *name;
    Peer peer;
    // vsftpd stores what comes over the wire in TYPE A; pyftpdlib turns CRLF into LF.
    bool storesWireLineEnds;
};

void PrintTo(const PeerCase &peerCase, std::ostream *out)
{
    *out << peerCase.name;
}

// One server of each kind per test process, started on first use.
class RunningPeers
{
public:
    static RunningPeers &instance()
    {
        static RunningPeers peers;
        return peers;
    }

    // Starts the peer when it is not running yet; an empty error text means it runs.
    QString ensure(Peer peer)
    {
        if (m_accounts.count(peer))
            return {};
        switch (peer) {
        case Peer::Pyftpdlib:
        case Peer::PyftpdlibTls: {
            auto server = std::make_unique<PyftpdlibServer>();
            if (!server->start({ peer == Peer::Pyftpdlib ? PyftpdlibServer::Security::Plain
                                                         : PyftpdlibServer::Security::TlsRequired }))
                return server->errorText();
            m_accounts[peer] = server->account();
            m_pyftpdlib[peer] = std::move(server);
            return {};
        }
        case Peer::Vsftpd:
        case Peer::VsftpdTls12:
        case Peer::VsftpdTls13: {
            auto server = std::make_unique<VsftpdServer>();
            const auto security = peer == Peer::Vsftpd ? VsftpdServer::Security::Plain
                : peer == Peer::VsftpdTls12            ? VsftpdServer::Security::Tls12
                                                       : VsftpdServer::Security::Tls13;
            if (!server->start(security))
                return server->errorText();
            m_accounts[peer] = server->account();
            m_vsftpd[peer] = std::move(server);
            return {};
        }
        }
        return QStringLiteral("unknown peer");
    }

    PeerAccount account(Peer peer) const { return m_accounts.at(peer); }

    void stopAll()
    {
        m_pyftpdlib.clear();
        m_vsftpd.clear();
        m_accounts.clear();
    }

private:
    std::map<Peer, std::unique_ptr<PyftpdlibServer>> m_pyftpdlib;
    std::map<Peer, std::unique_ptr<VsftpdServer>> m_vsftpd;
    std::map<Peer, PeerAccount> m_accounts;
};

// Drives one kit socket and records what it reports.
class KitDriver
{
public:
    KitDriver()
    {
        QObject::connect(&socket, &FTPSocket::OperationCompleted, [this](FTPSocket::Operation operation) {
            events << QStringLiteral("OperationCompleted");
            completed << operation;
            ++finals;
        });
        QObject::connect(&socket, &FTPSocket::TCPError, [this](int number) {
            events << QStringLiteral("TCPError %1").arg(number);
            ++finals;
        });
        QObject::connect(&socket, &FTPSocket::TimedOut, [this](const QString &command, const FTPResponse &) {
            events << QStringLiteral("TimedOut ") + command;
            ++finals;
        });
        QObject::connect(&socket, &FTPSocket::LoggedIn, [this] { events << QStringLiteral("LoggedIn"); });
        QObject::connect(&socket, &FTPSocket::LoginFailed, [this](const FTPResponse &reply) {
            events << QStringLiteral("LoginFailed");
            loginFailure = reply;
        });
        QObject::connect(&socket, &FTPSocket::ProtocolError,
            [this](const FTPResponse &reply) { events << QStringLiteral("ProtocolError ") + reply.Text; });
        QObject::connect(&socket, &FTPSocket::ListReceived, [this](const FTPListing &listing, bool) {
            events << QStringLiteral("ListReceived");
            listings << listing;
        });
        QObject::connect(&socket, &FTPSocket::FileComplete,
            [this](const QString &remotePath, const QString &, const QString &, bool, bool, bool, bool) {
                events << QStringLiteral("FileComplete ") + remotePath;
            });
        QObject::connect(&socket, &FTPSocket::DirectoryCreated,
            [this](const QString &path) { events << QStringLiteral("DirectoryCreated ") + path; });
        QObject::connect(&socket, &FTPSocket::RenameSuccess, [this](const QString &from, const QString &to) {
            events << QStringLiteral("RenameSuccess %1 %2").arg(from, to);
        });
        QObject::connect(&socket, &FTPSocket::QueueCompleted,
            [this](const FTPQueue &) { events << QStringLiteral("QueueCompleted"); });
        QObject::connect(&socket, &FTPSocket::AbortSuccess, [this] {
            events << QStringLiteral("AbortSuccess");
            ++aborts;
        });
    }

    // Runs one operation to its final event (or to the deadline) and says whether it ended.
    bool run(const std::function<void()> &start, int timeoutMs = 60000)
    {
        const int before = finals;
        events.clear();
        start();
        return waitUntil([&] { return finals > before; }, timeoutMs);
    }

    bool login(const PeerAccount &account)
    {
        socket.setConnectionType(account.secure ? FTPSocket::SecuredConnection : FTPSocket::PlainConnection);
        socket.setEncoding(QStringConverter::Utf8);
        return run([&] { socket.Login(account.host, account.port, account.user, account.password); })
            && socket.IsLoggedIn();
    }

    std::optional<FTPListing> list(const QString &path)
    {
        listings.clear();
        if (!run([&] { socket.ListFiles(path, false); }) || listings.isEmpty())
            return std::nullopt;
        return listings.last();
    }

    bool perform(const FTPQueue &queue)
    {
        return run([&] { socket.Perform(queue); }) && events.contains(QStringLiteral("QueueCompleted"));
    }

    FTPSocket socket;
    QStringList events;
    QList<FTPSocket::Operation> completed;
    QList<FTPListing> listings;
    std::optional<FTPResponse> loginFailure;
    int finals = 0;
    int aborts = 0;
};

// The size and SHA-256 of a file, as one readable text.
std::string fingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return std::to_string(file.size()) + " bytes, SHA-256 " + hash.result().toHex().toStdString();
}

std::string fingerprint(const QByteArray &bytes)
{
    return std::to_string(bytes.size()) + " bytes, SHA-256 "
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240314);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

// Relative path -> SHA-256 of a file or "folder"; names beginning with "." are left out when asked.
std::map<std::string, std::string> tree(const QString &root, bool visibleOnly)
{
    std::map<std::string, std::string> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        bool hidden = false;
        for (const QString &part : relative.split(QLatin1Char('/')))
            hidden = hidden || part.startsWith(QLatin1Char('.'));
        if (visibleOnly && hidden)
            continue;
        entries[relative.toStdString()] = it.fileInfo().isDir() ? "folder" : fingerprint(path);
    }
    return entries;
}

// A little folder tree with nesting, an empty folder, a text file and a hidden file.
void makeTree(const QString &root)
{
    writeFile(root + QStringLiteral("/top.bin"), randomBytes(70001));
    writeFile(root + QStringLiteral("/notes.txt"), "first line\nsecond line\n");
    writeFile(root + QStringLiteral("/inner/deeper/leaf.dat"), randomBytes(333));
    writeFile(root + QStringLiteral("/inner/name with blanks.bin"), "blank names travel too");
    writeFile(root + QStringLiteral("/.hidden"), "not for the recursion");
    QDir().mkpath(root + QStringLiteral("/inner/empty"));
}

} // namespace

class FTPSocketPeer : public ::testing::TestWithParam<PeerCase>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }
    static void TearDownTestSuite() { RunningPeers::instance().stopAll(); }

    void SetUp() override
    {
        const QString error = RunningPeers::instance().ensure(GetParam().peer);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        account = RunningPeers::instance().account(GetParam().peer);
        // Each case works in its own folder, so cases sharing a server do not meet.
        const QString caseName = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                     .section(QLatin1Char('/'), 0, 0);
        remote = account.remoteFolder + (account.remoteFolder.endsWith(QLatin1Char('/')) ? "" : "/") + caseName;
        serverSide = account.localFolder + QLatin1Char('/') + caseName;
        QDir(serverSide).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(serverSide));
        handOver();
        ASSERT_TRUE(local.isValid());
    }

    // Files a case put on the server's side become the server's own.
    void handOver() { account.handOver(serverSide); }

    PeerAccount account;
    QString remote;
    QString serverSide;
    QTemporaryDir local;
};

TEST_P(FTPSocketPeer, logsInAndListsAFolder)
{
    writeFile(serverSide + QStringLiteral("/data.bin"), randomBytes(12345));
    QDir().mkpath(serverSide + QStringLiteral("/sub"));
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kit.events, (QStringList { QStringLiteral("LoggedIn"), QStringLiteral("OperationCompleted") }));
    EXPECT_EQ(kit.completed.last(), FTPSocket::Operation::Login);
    EXPECT_FALSE(kit.socket.IsBusy());

    const std::optional<FTPListing> listing = kit.list(remote);
    ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listing->Path(), remote);
    std::map<QString, ftpkit::FTPListItem> byName;
    for (const ftpkit::FTPListItem &item : listing->items())
        byName[item.Name] = item;
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_TRUE(byName[QStringLiteral("data.bin")].IsFile());
    EXPECT_EQ(byName[QStringLiteral("data.bin")].Size, 12345);
    EXPECT_EQ(listing->pathOf(byName[QStringLiteral("data.bin")]), remote + QStringLiteral("/data.bin"));
    EXPECT_TRUE(byName[QStringLiteral("sub")].IsDirectory());
    EXPECT_EQ(kit.socket.CurrentDirectory(), remote);
}

TEST_P(FTPSocketPeer, utf8NamesSurviveListingAndTransfers)
{
    const QString name = QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c.bin");
    writeFile(serverSide + QLatin1Char('/') + name, "umlauts and kanji");
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const std::optional<FTPListing> listing = kit.list(remote);
    ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->Item(0).Name, name);

    FTPQueue queue;
    queue.DownloadFile(listing->pathOf(listing->Item(0)), local.filePath(name), false, false);
    queue.UploadFile(local.filePath(name), remote, name + QStringLiteral(".copy"), false, false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readFile(local.filePath(name)), "umlauts and kanji");
    EXPECT_EQ(readFile(serverSide + QLatin1Char('/') + name + QStringLiteral(".copy")), "umlauts and kanji");
}

TEST_P(FTPSocketPeer, everyRowOfAListingWithCrOrLfInNamesNamesARealItem)
{
    // Unmodified servers list these names as they are; a row cut at the break would name "x" instead.
    for (const char *name : { "x", "x\rjunk.txt", "x\njunk2.txt" })
        writeFile(serverSide + QLatin1Char('/') + QString::fromLatin1(name), name);
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const std::optional<FTPListing> listing = kit.list(remote);
    ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
    QStringList names;
    for (const ftpkit::FTPListItem &item : listing->items()) {
        names << item.Name;
        EXPECT_EQ(readFile(serverSide + QLatin1Char('/') + item.Name), item.Name.toLatin1());
    }
    EXPECT_EQ(names.count(QStringLiteral("x")), 1) << names.join(QLatin1Char('|')).toStdString();
}

TEST_P(FTPSocketPeer, binaryFilesRoundTripByteForByte)
{
    // A few MiB plus an odd tail, with every byte value (CR and LF among them) in binary mode.
    const QByteArray original = randomBytes(3 * 1024 * 1024 + 4099);
    writeFile(serverSide + QStringLiteral("/remote.bin"), original);
    writeFile(local.filePath(QStringLiteral("up.bin")), original);
    handOver();
    const std::string expected = fingerprint(original);

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();

    // Straight on the socket.
    const QString direct = local.filePath(QStringLiteral("direct.bin"));
    ASSERT_TRUE(
        kit.run([&] { kit.socket.DownloadFile(remote + QStringLiteral("/remote.bin"), direct, false, false); }));
    EXPECT_TRUE(kit.events.contains(QStringLiteral("FileComplete ") + remote + QStringLiteral("/remote.bin")))
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fingerprint(direct), expected);

    // Through a queue: up, then down again.
    FTPQueue queue;
    queue.UploadFile(local.filePath(QStringLiteral("up.bin")), remote, QStringLiteral("uploaded.bin"), false, false);
    queue.DownloadFile(
        remote + QStringLiteral("/uploaded.bin"), local.filePath(QStringLiteral("back.bin")), false, false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_TRUE(queue.Item(1).Succeeded()) << queue.Item(1).failure.toStdString();
    EXPECT_EQ(fingerprint(serverSide + QStringLiteral("/uploaded.bin")), expected);
    EXPECT_EQ(fingerprint(local.filePath(QStringLiteral("back.bin"))), expected);
}

TEST_P(FTPSocketPeer, emptyFilesTravelToo)
{
    // Nothing comes over the data connection but its end, in binary and in text mode.
    writeFile(serverSide + QStringLiteral("/empty.bin"), {});
    writeFile(serverSide + QStringLiteral("/empty.txt"), {});
    writeFile(local.filePath(QStringLiteral("up.bin")), {});
    writeFile(local.filePath(QStringLiteral("up.txt")), {});
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    FTPQueue queue;
    queue.DownloadFile(
        remote + QStringLiteral("/empty.bin"), local.filePath(QStringLiteral("empty.bin")), false, false);
    queue.DownloadFile(
        remote + QStringLiteral("/empty.txt"), local.filePath(QStringLiteral("empty.txt")), false, false);
    queue.UploadFile(local.filePath(QStringLiteral("up.bin")), remote, QStringLiteral("up.bin"), false, false);
    queue.UploadFile(local.filePath(QStringLiteral("up.txt")), remote, QStringLiteral("up.txt"), false, false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < queue.Count(); ++i)
        EXPECT_TRUE(queue.Item(i).Succeeded()) << i << ": " << queue.Item(i).failure.toStdString();
    for (const QString &path :
        { local.filePath(QStringLiteral("empty.bin")), local.filePath(QStringLiteral("empty.txt")),
            serverSide + QStringLiteral("/up.bin"), serverSide + QStringLiteral("/up.txt") }) {
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).size(), 0) << path.toStdString();
    }
}

TEST_P(FTPSocketPeer, aFailedDownloadLeavesTheLocalFileAlone)
{
    const QString target = local.filePath(QStringLiteral("keep.bin"));
    writeFile(target, "precious");

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const QString missing = remote + QStringLiteral("/no such file.bin");
    ASSERT_TRUE(kit.run([&] { kit.socket.DownloadFile(missing, target, false, false); }));
    EXPECT_EQ(kit.events.filter(QStringLiteral("ProtocolError 5")).size(), 1)
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kit.events.last(), QStringLiteral("OperationCompleted"));

    FTPQueue queue;
    queue.DownloadFile(missing, target, false, false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);

    EXPECT_EQ(readFile(target), "precious");
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("keep.bin") });
    EXPECT_TRUE(kit.socket.IsLoggedIn());
}

TEST_P(FTPSocketPeer, uploadsOfAFewBlocksArriveWhole)
{
    // Sizes around the send backlog: the data connection closes right after its last write, while a TLS 1.3
    // server's session tickets may still be on their way in.
    const std::vector<qsizetype> sizes = { 1, 100 * 1024, 150 * 1024, 200 * 1024, 250 * 1024, 700 * 1024 };
    FTPQueue queue;
    std::vector<std::string> fingerprints;
    for (const qsizetype size : sizes) {
        const QString name = QStringLiteral("few%1.bin").arg(size);
        const QByteArray bytes = randomBytes(size);
        writeFile(local.filePath(name), bytes);
        fingerprints.push_back(fingerprint(bytes));
        queue.UploadFile(local.filePath(name), remote, name, false, false);
    }
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_TRUE(queue.Item(int(i)).Succeeded()) << queue.Item(int(i)).failure.toStdString();
        EXPECT_EQ(fingerprint(serverSide + QStringLiteral("/few%1.bin").arg(sizes[i])), fingerprints[i]);
    }
}

TEST_P(FTPSocketPeer, textFilesTravelWithCrlfAndArriveWithLf)
{
    const QByteArray lf = "alpha\nbeta\n\ngamma without end";
    const QByteArray crlf = "alpha\r\nbeta\r\n\r\ngamma without end";
    writeFile(local.filePath(QStringLiteral("up.txt")), lf);
    // What a Unix server holds; a server that sends stored bytes unchanged must hold CRLF to send CRLF.
    writeFile(serverSide + QStringLiteral("/down.txt"), GetParam().storesWireLineEnds ? crlf : lf);
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    FTPQueue queue;
    queue.UploadFile(local.filePath(QStringLiteral("up.txt")), remote, QStringLiteral("up.txt"), false, false);
    queue.DownloadFile(remote + QStringLiteral("/up.txt"), local.filePath(QStringLiteral("again.txt")), false, false);
    queue.DownloadFile(remote + QStringLiteral("/down.txt"), local.filePath(QStringLiteral("down.txt")), false, false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < queue.Count(); ++i)
        EXPECT_TRUE(queue.Item(i).Succeeded()) << i << ": " << queue.Item(i).failure.toStdString();

    EXPECT_EQ(readFile(serverSide + QStringLiteral("/up.txt")), GetParam().storesWireLineEnds ? crlf : lf);
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("again.txt"))), lf);
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("down.txt"))), lf);
}

TEST_P(FTPSocketPeer, foldersUploadAndDownloadRecursively)
{
    const QString source = local.filePath(QStringLiteral("source"));
    makeTree(source);

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    FTPQueue up;
    up.UploadFolder(source, remote, QStringLiteral("tree"), false, false);
    ASSERT_TRUE(kit.perform(up)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(up.Item(0).Succeeded()) << up.Item(0).failure.toStdString();

    // Only visible items go up; text files change line ends on the server that stores the wire's.
    std::map<std::string, std::string> expected = tree(source, true);
    if (GetParam().storesWireLineEnds)
        expected["notes.txt"] = fingerprint(QByteArray("first line\r\nsecond line\r\n"));
    EXPECT_EQ(tree(serverSide + QStringLiteral("/tree"), false), expected);

    FTPQueue down;
    const QString target = local.filePath(QStringLiteral("target"));
    down.DownloadDirectory(remote + QStringLiteral("/tree"), target, false, false);
    ASSERT_TRUE(kit.perform(down)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(down.Item(0).Succeeded()) << down.Item(0).failure.toStdString();
    EXPECT_EQ(tree(target, false), tree(source, true));
}

TEST_P(FTPSocketPeer, deletesFilesAndFoldersWithTheirContents)
{
    makeTree(serverSide + QStringLiteral("/doomed"));
    writeFile(serverSide + QStringLiteral("/single.bin"), "x");
    writeFile(serverSide + QStringLiteral("/keeper.bin"), "stays");
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    FTPQueue queue;
    queue.Delete(remote + QStringLiteral("/doomed"), true);
    queue.Delete(remote + QStringLiteral("/no such file"), false);
    queue.Delete(remote + QStringLiteral("/single.bin"), false);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();

    EXPECT_TRUE(queue.Item(0).Succeeded()) << queue.Item(0).failure.toStdString();
    EXPECT_EQ(queue.Item(1).result, FTPQueueItem::Result::Failed);
    EXPECT_FALSE(queue.Item(1).failure.isEmpty());
    EXPECT_TRUE(queue.Item(2).Succeeded()) << queue.Item(2).failure.toStdString();
    // The hidden file inside the folder goes too, or the folder could not.
    EXPECT_FALSE(QFileInfo::exists(serverSide + QStringLiteral("/doomed")));
    EXPECT_FALSE(QFileInfo::exists(serverSide + QStringLiteral("/single.bin")));
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/keeper.bin")), "stays");
}

TEST_P(FTPSocketPeer, createsAndRenamesFolders)
{
    writeFile(serverSide + QStringLiteral("/old name.txt"), "renamed");
    handOver();

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(kit.list(remote));
    ASSERT_TRUE(kit.run([&] { kit.socket.CreateDirectory(QStringLiteral("made here")); }));
    EXPECT_EQ(kit.events.filter(QStringLiteral("DirectoryCreated ")).size(), 1)
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo(serverSide + QStringLiteral("/made here")).isDir());

    const QString from = remote + QStringLiteral("/old name.txt");
    const QString to = remote + QStringLiteral("/made here/new name.txt");
    ASSERT_TRUE(kit.run([&] { kit.socket.Rename(from, to); }));
    EXPECT_TRUE(kit.events.contains(QStringLiteral("RenameSuccess %1 %2").arg(from, to)))
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readFile(serverSide + QStringLiteral("/made here/new name.txt")), "renamed");
    EXPECT_FALSE(QFileInfo::exists(serverSide + QStringLiteral("/old name.txt")));

    // A folder that exists already is refused with the server's reply, and the connection stays up.
    ASSERT_TRUE(kit.run([&] { kit.socket.CreateDirectory(remote + QStringLiteral("/made here")); }));
    EXPECT_TRUE(kit.events.first().startsWith(QLatin1String("ProtocolError 5")))
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kit.socket.IsLoggedIn());
}

TEST_P(FTPSocketPeer, abortStopsATransferAndLeavesNoHalfFile)
{
    // Large enough that the first progress report comes long before the end.
    const QByteArray big(48 * 1024 * 1024, 'b');
    writeFile(serverSide + QStringLiteral("/big.bin"), big);
    writeFile(local.filePath(QStringLiteral("up/big.bin")), big);
    handOver();
    const QString target = local.filePath(QStringLiteral("down/big.bin"));
    writeFile(target, "the good old copy");

    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const auto abortDuring = [&](const FTPQueue &queue) {
        bool asked = false;
        const QMetaObject::Connection abortAtFirstProgress
            = QObject::connect(&kit.socket, &FTPSocket::TransferProgress, &kit.socket, [&] {
                  if (!asked) {
                      asked = true;
                      kit.socket.Abort(true);
                  }
              });
        const int aborts = kit.aborts;
        kit.events.clear();
        kit.socket.Perform(queue);
        const bool ended = waitUntil([&] { return kit.aborts > aborts && !kit.socket.IsBusy(); }, 60000);
        QObject::disconnect(abortAtFirstProgress);
        return ended && asked;
    };

    FTPQueue download;
    download.DownloadFile(remote + QStringLiteral("/big.bin"), target, false, false);
    ASSERT_TRUE(abortDuring(download)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(kit.events.contains(QStringLiteral("QueueCompleted")));
    EXPECT_EQ(readFile(target), "the good old copy");
    ftpkit::FTPDownloadTarget::removals()
        .waitForDone(); // an aborted download's partial file goes off the caller's thread
    EXPECT_EQ(
        QDir(local.filePath(QStringLiteral("down"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("big.bin") });

    FTPQueue upload;
    upload.UploadFile(local.filePath(QStringLiteral("up/big.bin")), remote, QStringLiteral("up.bin"), false, false);
    ASSERT_TRUE(abortDuring(upload)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(kit.events.contains(QStringLiteral("QueueCompleted")));

    // The connection is still good for the next request.
    const std::optional<FTPListing> listing = kit.list(remote);
    ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kit.socket.IsLoggedIn());
}

// A cancel at any moment of a transfer leaves the session logged in: as its data connection opens, in the
// connection's TLS handshake, or as the data flows. vsftpd ends the whole session when a data connection's
// handshake is cut short.
TEST_P(FTPSocketPeer, aCancelAtAnyMomentOfADownloadLeavesTheSessionLoggedIn)
{
    writeFile(serverSide + QStringLiteral("/small.bin"), randomBytes(20000));
    handOver();
    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();

    // The kit's protocol log tells when the transfer's command goes out, its data connection opening with it;
    // the cancel comes a number of turns of the event loop, then of milliseconds, after it.
    static std::function<void()> *commandSent = nullptr;
    std::function<void()> cancelLater;
    commandSent = &cancelLater;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
              if (commandSent && *commandSent && context.category == QLatin1String("tq.ftpkit")
                  && message.contains(QLatin1String("> RETR ")))
                  (*commandSent)();
          });
    QLoggingCategory::setFilterRules(QStringLiteral("tq.ftpkit.debug=true"));
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        commandSent = nullptr;
    });

    const QString target = local.filePath(QStringLiteral("small.bin"));
    for (int delay = 0; delay < 24; ++delay) {
        SCOPED_TRACE(delay);
        const int turns = std::min(delay, 12);
        const int ms = std::max(delay - 12, 0);
        auto cancel = std::make_shared<std::function<void(int)>>();
        *cancel = [&kit, cancel, ms](int left) {
            if (left > 0)
                QTimer::singleShot(0, &kit.socket, [cancel, left] { (*cancel)(left - 1); });
            else
                QTimer::singleShot(ms, &kit.socket, [&kit] { kit.socket.Abort(true); });
        };
        cancelLater = [cancel, turns] { (*cancel)(turns); };
        const int aborts = kit.aborts;
        kit.events.clear();
        kit.socket.DownloadFile(remote + QStringLiteral("/small.bin"), target, false, false);
        // Either the cancel stopped it, or the download was complete before it came.
        ASSERT_TRUE(
            waitUntil([&] { return (kit.aborts > aborts && !kit.socket.IsBusy()) || !kit.socket.IsLoggedIn(); }, 60000))
            << kit.events.join(QLatin1Char('|')).toStdString();
        cancelLater = nullptr;
        *cancel = nullptr;
        ASSERT_TRUE(kit.socket.IsLoggedIn()) << kit.events.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(kit.events.filter(QRegularExpression(QStringLiteral("^(TCPError|TimedOut)"))), QStringList());

        const std::optional<FTPListing> listing = kit.list(remote);
        ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(listing->Count(), 1);
    }
}

// A transfer that fails here (a full disk, a file-size limit) ends at once and says why, whatever the data
// connection, and the session goes on: its data connection is closed, so the server stops and answers.
TEST_P(FTPSocketPeer, aLocalWriteThatFailsEndsTheDownloadAtOnceWithItsReason)
{
    // Larger than what the sockets' buffers hold: the server ends only once the data is read or the
    // connection closed.
    writeFile(serverSide + QStringLiteral("/big.bin"), randomBytes(24 * 1024 * 1024));
    handOver();
    KitDriver kit;
    // Short enough that a transfer waiting for the server's time-out shows, long enough for a loaded machine.
    kit.socket.setTimeout(10);
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const QString disk = local.filePath(QStringLiteral("disk"));
    for (const bool fullDisk : { true, false }) {
        SCOPED_TRACE(fullDisk ? "a disk that fills up" : "a file-size limit");
        QDir().mkpath(disk);
        NoRoomToWrite noRoom(fullDisk ? NoRoomToWrite::Way::FullDisk : NoRoomToWrite::Way::SizeLimit, disk, 256);
        if (noRoom.cannotMount())
            continue;
        ASSERT_TRUE(noRoom.isSet());
        const bool ended = kit.run(
            [&] { kit.socket.DownloadFile(remote + QStringLiteral("/big.bin"), disk + "/big.bin", false, false); });
        noRoom.liftLimit();
        ASSERT_TRUE(ended);
        const QString reason = QString::fromLocal8Bit(std::strerror(fullDisk ? ENOSPC : EFBIG));
        EXPECT_EQ(kit.events,
            (QStringList { QStringLiteral("ProtocolError The local file could not be written: ") + reason,
                QStringLiteral("OperationCompleted") }));
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList());
        ASSERT_TRUE(kit.list(remote)) << kit.events.join(QLatin1Char('|')).toStdString();
    }
}

// A download takes its target's place only once its file's close went well (a network file system reports a
// write it could not make there), and, told not to replace, only where nothing was put meanwhile: otherwise
// it fails with the reason, the local file stays as it was and nothing hidden is left beside it.
TEST_P(FTPSocketPeer, aDownloadTakesItsTargetsPlaceOnlyWhenItsCloseWentWellAndItMay)
{
    const QByteArray data = randomBytes(200000);
    writeFile(serverSide + QStringLiteral("/data.bin"), data);
    handOver();
    KitDriver kit;
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const QString source = remote + QStringLiteral("/data.bin");
    const QString target = local.filePath(QStringLiteral("data.bin"));
    const auto localEntries
        = [&] { return QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QString unsaved = QStringLiteral("The downloaded file could not be saved: ");

    writeFile(target, "the good old copy");
    ftpkit::FTPDownloadTarget::setCloseFailure(EIO);
    const bool closed = kit.run([&] { kit.socket.DownloadFile(source, target, false, false); });
    ftpkit::FTPDownloadTarget::setCloseFailure(0);
    ASSERT_TRUE(closed);
    EXPECT_EQ(kit.events,
        (QStringList { QStringLiteral("ProtocolError ") + unsaved + QString::fromLocal8Bit(std::strerror(EIO)),
            QStringLiteral("OperationCompleted") }));
    EXPECT_EQ(readFile(target), "the good old copy");
    EXPECT_EQ(localEntries(), QStringList { QStringLiteral("data.bin") });

    // The user's file, saved once the transfer has begun, its question (had there been one) settled before.
    QFile::remove(target);
    const QMetaObject::Connection saveMeanwhile = QObject::connect(
        &kit.socket, &FTPSocket::ProgressChange, &kit.socket, [&](const QString &, const QString &detail) {
            if (detail == QLatin1String("Transferring \"data.bin\"") && !QFileInfo::exists(target))
                writeFile(target, "saved meanwhile");
        });
    const QString putThere
        = unsaved + QStringLiteral("a file of that name was put there while it came down, and it was left as it is");
    ASSERT_TRUE(kit.run([&] { kit.socket.DownloadFile(source, target, false, false, ftpkit::Replacing::Refused); }));
    EXPECT_EQ(kit.events,
        (QStringList { QStringLiteral("ProtocolError ") + putThere, QStringLiteral("OperationCompleted") }));
    EXPECT_EQ(readFile(target), "saved meanwhile");
    EXPECT_EQ(localEntries(), QStringList { QStringLiteral("data.bin") });

    QFile::remove(target);
    FTPQueue queue;
    queue.setReplacing(queue.DownloadFile(source, target, false, false), ftpkit::Replacing::Refused);
    ASSERT_TRUE(kit.perform(queue)) << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_EQ(queue.Item(0).failure, putThere);
    EXPECT_EQ(readFile(target), "saved meanwhile");
    EXPECT_EQ(localEntries(), QStringList { QStringLiteral("data.bin") });

    // Allowed to replace, it does.
    QFile::remove(target);
    ASSERT_TRUE(kit.run([&] { kit.socket.DownloadFile(source, target, false, false); }));
    QObject::disconnect(saveMeanwhile);
    EXPECT_EQ(kit.events.last(), QStringLiteral("OperationCompleted"))
        << kit.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fingerprint(target), fingerprint(data));
    EXPECT_EQ(localEntries(), QStringList { QStringLiteral("data.bin") });
    EXPECT_TRUE(kit.socket.IsLoggedIn());
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPSocketPeer,
    ::testing::Values(PeerCase { "pyftpdlib", Peer::Pyftpdlib, false },
        PeerCase { "pyftpdlibTls", Peer::PyftpdlibTls, false }, PeerCase { "vsftpd", Peer::Vsftpd, true },
        PeerCase { "vsftpdTls12", Peer::VsftpdTls12, true }, PeerCase { "vsftpdTls13", Peer::VsftpdTls13, true }),
    [](const ::testing::TestParamInfo<PeerCase> &info) { return std::string(info.param.name); });

class FTPSocketPyftpdlib : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }
};

TEST_F(FTPSocketPyftpdlib, activeModeListsAndDownloads)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/active.bin"), randomBytes(200000));

    KitDriver kit;
    kit.socket.setUsePassive(false);
    ASSERT_TRUE(kit.login(account)) << kit.events.join(QLatin1Char('|')).toStdString();
    const std::optional<FTPListing> listing = kit.list(QStringLiteral("/"));
    ASSERT_TRUE(listing) << kit.events.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->Item(0).Name, QStringLiteral("active.bin"));

    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("active.bin"));
    ASSERT_TRUE(kit.run([&] { kit.socket.DownloadFile(QStringLiteral("/active.bin"), target, false, false); }));
    EXPECT_EQ(fingerprint(target), fingerprint(account.localFolder + QStringLiteral("/active.bin")));

    const QStringList commands = server.receivedCommands();
    EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(PORT|EPRT) "))).size() >= 2)
        << commands.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(PASV|EPSV)"))).isEmpty());
}

TEST_F(FTPSocketPyftpdlib, wrongPasswordFailsTheLogin)
{
    for (const auto security : { PyftpdlibServer::Security::Plain, PyftpdlibServer::Security::TlsRequired }) {
        SCOPED_TRACE(int(security));
        PyftpdlibServer server;
        ASSERT_TRUE(server.start({ security })) << server.errorText().toStdString();
        PeerAccount account = server.account();
        account.password += QStringLiteral("-wrong");

        KitDriver kit;
        EXPECT_FALSE(kit.login(account));
        EXPECT_TRUE(kit.events.contains(QStringLiteral("LoginFailed"))) << kit.events.join('|').toStdString();
        ASSERT_TRUE(kit.loginFailure);
        EXPECT_EQ(kit.loginFailure->Code, 530);
        EXPECT_FALSE(kit.socket.IsLoggedIn());
    }
}

TEST_F(FTPSocketPyftpdlib, anUntrustedCertificateFailsTheLoginWithoutClearText)
{
    PyftpdlibServer server;
    // The server would take a clear login too, so a fall back to clear text would show as a login.
    ASSERT_TRUE(server.start({ PyftpdlibServer::Security::TlsOptional, true })) << server.errorText().toStdString();

    KitDriver kit;
    EXPECT_FALSE(kit.login(server.account()));
    EXPECT_TRUE(kit.events.contains(QStringLiteral("LoginFailed"))) << kit.events.join('|').toStdString();
    ASSERT_TRUE(kit.loginFailure);
    EXPECT_TRUE(kit.loginFailure->Text.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
        << kit.loginFailure->Text.toStdString();
    EXPECT_FALSE(kit.socket.IsLoggedIn());
    // Nothing may follow the failed handshake: no user name, no password.
    waitUntil([&] { return !kit.socket.IsConnected(); }, 5000);
    EXPECT_EQ(server.receivedCommands(), QStringList { QStringLiteral("AUTH TLS") });
}

// A server without TLS refuses AUTH TLS in its own words, vsftpd's reading like a failed login: the failure says
// first that the server refused to secure the connection, then gives its reply, and nothing follows the
// refusal in clear, no user name and no password.
TEST(FTPSocketPlainPeers, aRefusedAuthTlsFailsTheLoginSayingSoAndSendsNothingMore)
{
    PyftpdlibServer pyftpdlib;
    ASSERT_TRUE(pyftpdlib.start({})) << pyftpdlib.errorText().toStdString();
    VsftpdServer vsftpd;
    ASSERT_TRUE(vsftpd.start(VsftpdServer::Security::Plain)) << vsftpd.errorText().toStdString();
    const struct
    {
        const char *name;
        PeerAccount account;
        std::function<QStringList()> received;
        QString reply;
    } cases[] = {
        { "pyftpdlib", pyftpdlib.account(), [&] { return pyftpdlib.receivedCommands(); },
            QStringLiteral("500 Command \"AUTH\" not understood.") },
        { "vsftpd", vsftpd.account(), [&] { return vsftpd.receivedCommands(); },
            QStringLiteral("530 Please login with USER and PASS.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PeerAccount account = c.account;
        account.secure = true;
        KitDriver kit;
        EXPECT_FALSE(kit.login(account));
        EXPECT_EQ(kit.events, (QStringList { QStringLiteral("LoginFailed"), QStringLiteral("OperationCompleted") }));
        ASSERT_TRUE(kit.loginFailure);
        const QString text = kit.loginFailure->Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The server refused to secure the connection (AUTH TLS)")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.reply)) << text.toStdString();
        EXPECT_TRUE(waitUntil([&] { return !kit.socket.IsConnected(); }, 5000));
        EXPECT_EQ(c.received(), QStringList { QStringLiteral("AUTH TLS") });

        // The server's record would show a clear login: the same account logs in as FTP.
        KitDriver plain;
        EXPECT_TRUE(plain.login(c.account)) << plain.events.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(c.received().contains(QStringLiteral("USER ") + c.account.user))
            << c.received().join(QLatin1Char('|')).toStdString();
    }
}
