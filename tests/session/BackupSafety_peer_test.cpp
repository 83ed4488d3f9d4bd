#include "CommandFixture.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "platform/OrderlyQuit.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProcess.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <source_location>
#include <sys/stat.h>

// The backups of what a session removes or replaces on a server: nothing is destroyed before its copy is
// whole and recorded, a copy cut short is never recorded, and the copies are the user's alone.
namespace {

using platform::MessageButton;

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString definitionPath()
{
    return platform::ColonPath::resolve(DataPaths::BackupsFolder) + QStringLiteral("/Backups_Definition");
}

class BackupSafetyPeerTest : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ASSERT_TRUE(m_server.start({})) << m_server.errorText().toStdString();
        account = m_server.account();
        controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
        controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    }

    // A server slow enough that a backup copy is still coming down when the test cuts it short, holding a
    // large file and a folder whose second file is as large.
    PeerAccount startSlowServer()
    {
        PyftpdlibServer::Options options;
        options.throttle = 200000;
        EXPECT_TRUE(m_slow.start(options)) << m_slow.errorText().toStdString();
        const PeerAccount peer = m_slow.account();
        writeFile(peer.localFolder + "/big.bin", big());
        writeFile(peer.localFolder + "/tree/a.txt", "first of two");
        writeFile(peer.localFolder + "/tree/z.bin", big());
        return peer;
    }
    static QByteArray big() { return QByteArray(3000000, 'b'); }

    // Nothing of a copy cut short: no record, nothing in the backups folder but an empty records file, and
    // the slow server's items as they were.
    void expectNothingKept(const PeerAccount &peer)
    {
        EXPECT_TRUE(records().isEmpty());
        const std::map<std::string, std::string> left = tree(backupsFolder());
        std::string names;
        for (const auto &[name, bytes] : left)
            names += name + " ";
        EXPECT_TRUE(left.empty() || left == (std::map<std::string, std::string> { { "Backups_Definition", "0\n" } }))
            << "left in the backups folder: " << names;
        EXPECT_EQ(readFile(peer.localFolder + "/big.bin"), big());
        EXPECT_EQ(readFile(peer.localFolder + "/tree/a.txt"), "first of two");
    }

    PeerAccount account;
    QTemporaryDir local;

private:
    PyftpdlibServer m_server;
    PyftpdlibServer m_slow;
};

// Every way the record can fail to be written: the file is a pipe (it cannot be read, so it may not be
// rewritten), the disk is full (a file-size limit, and a real full file system where mounting is allowed).
// Neither a removal nor a replacement then touches the server's item, the user hears why, and no batch folder
// stays.
TEST_F(BackupSafetyPeerTest, ARecordThatCannotBeWrittenKeepsTheItemAndSaysWhy)
{
    enum class Way { Pipe, FileSizeLimit, FullFileSystem };
    restoreOn(true);
    writeFile(account.localFolder + "/doomed.bin", "keep me");
    writeFile(local.filePath("doomed.bin"), "replacement");
    SessionWin *session = sessionOn(account);

    for (const Way way : { Way::Pipe, Way::FileSizeLimit, Way::FullFileSystem }) {
        for (const bool removal : { true, false }) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << (removal ? ", removal" : ", replacement"));
            QFile::remove(definitionPath());
            std::optional<FullFileSystem> disk;
            std::optional<FileSizeLimit> limit;
            switch (way) {
            case Way::Pipe:
                ASSERT_EQ(::mkfifo(QFile::encodeName(definitionPath()).constData(), 0600), 0);
                break;
            case Way::FileSizeLimit:
                writeFile(definitionPath(), "0\n");
                break;
            case Way::FullFileSystem:
                disk.emplace(backupsFolder());
                if (!disk->isMounted())
                    continue;
                writeFile(definitionPath(), "0\n");
                ASSERT_TRUE(disk->fill());
                break;
            }
            const QByteArray before = way == Way::Pipe ? QByteArray() : readFile(definitionPath());
            const QStringList batchesBefore = batchFolders();

            ScriptedDialogs dialogs;
            dialogs.answerMessage(MessageButton::Action);
            if (way == Way::FileSizeLimit)
                limit.emplace(64);
            if (removal) {
                selectRows(session, { "doomed.bin" });
                session->remote_RemoveItem();
            } else {
                session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath("doomed.bin")) });
            }
            // Held until the command has ended: an upload writes its records once its listing has come.
            ASSERT_TRUE(settled(session));
            limit.reset();

            EXPECT_EQ(readFile(account.localFolder + "/doomed.bin"), "keep me");
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_EQ(dialogs.messages.first().message,
                removal ? QStringLiteral("Some items were not removed.")
                        : QStringLiteral("Some items were not uploaded."));
            // The line names the file whole in the details when the text had to shorten it.
            const platform::MessageBox &told = dialogs.messages.first();
            const QString why = told.details.isEmpty() ? told.explanation : told.details;
            const QString kept = QStringLiteral("\"doomed.bin\" was kept: its backup copy could not be made: ");
            // A full file system may leave no room for the copy itself, before its record.
            if (way == Way::FullFileSystem)
                EXPECT_TRUE(why.startsWith(kept)) << why.toStdString();
            else
                EXPECT_TRUE(why.startsWith(kept
                    + QStringLiteral("The backup record could not be written to \u201c%1\u201d: ")
                          .arg(definitionPath())))
                    << why.toStdString();
            EXPECT_EQ(told.parent, session);
            EXPECT_EQ(batchFolders(), batchesBefore);
            if (way == Way::Pipe)
                EXPECT_FALSE(QFileInfo(definitionPath()).isFile());
            else
                EXPECT_EQ(readFile(definitionPath()), before);
            EXPECT_TRUE(session->session()->socket()->IsIdle());
        }
    }
}

// A backup copy that cannot be written (the disk fills up, a file-size limit) keeps the item on the server and
// says why, at once and over TLS too, and the session stays for the next command.
TEST_F(BackupSafetyPeerTest, ABackupCopyThatCannotBeWrittenKeepsTheItemAndSaysWhy)
{
    ASSERT_TRUE(TestCa::trusted());
    VsftpdServer server;
    ASSERT_TRUE(server.start(VsftpdServer::Security::Tls13)) << server.errorText().toStdString();
    const PeerAccount secure = server.account();
    // Larger than the sockets' buffers hold: the server ends only once the data is read or the connection closed.
    const QString doomed = secure.localFolder + QStringLiteral("/doomed.bin");
    writeFile(doomed, QByteArray(24 * 1024 * 1024, 'd'));
    secure.handOver(doomed);
    restoreOn(true);
    SessionWin *session = sessionOn(secure);
    // Short enough that a copy waiting for the server's time-out shows, long enough for a loaded machine.
    session->session()->socket()->setTimeout(10);
    for (const bool fullDisk : { true, false }) {
        SCOPED_TRACE(fullDisk ? "a disk that fills up" : "a file-size limit");
        // Room for the record, not for the copy.
        NoRoomToWrite noRoom(
            fullDisk ? NoRoomToWrite::Way::FullDisk : NoRoomToWrite::Way::SizeLimit, backupsFolder(), 256);
        if (noRoom.cannotMount())
            continue;
        ASSERT_TRUE(noRoom.isSet());
        ScriptedDialogs dialogs;
        dialogs.answerMessage(MessageButton::Action);
        selectRows(session, { "doomed.bin" });
        session->remote_RemoveItem();
        const bool told
            = waitFor([&] { return !dialogs.messages.isEmpty() || !errorSheets(session).isEmpty(); }, 60000);
        noRoom.liftLimit();
        ASSERT_TRUE(told);
        EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Some items were not removed."));
        EXPECT_EQ(dialogs.messages.first().explanation,
            QStringLiteral("\"doomed.bin\" was kept: its backup copy could not be made: "
                           "The local file could not be written: ")
                + QString::fromLocal8Bit(std::strerror(fullDisk ? ENOSPC : EFBIG)));
        EXPECT_EQ(QFileInfo(doomed).size(), 24 * 1024 * 1024);
        EXPECT_TRUE(session->session()->socket()->IsLoggedIn());
        ASSERT_TRUE(settled(session));
    }
}

// With restore off there is no copy for a record to offer: no record is written (the definition file, here a
// pipe, is not even read), no batch folder is made, and the removal goes ahead without a word.
TEST_F(BackupSafetyPeerTest, WithRestoreOffNoRecordIsWrittenAndTheRemovalRuns)
{
    restoreOn(false);
    writeFile(account.localFolder + "/old.bin", "old");
    SessionWin *session = sessionOn(account);
    ASSERT_EQ(::mkfifo(QFile::encodeName(definitionPath()).constData(), 0600), 0);

    ScriptedDialogs dialogs;
    StderrCapture stderrText;
    selectRows(session, { "old.bin" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(account.localFolder + "/old.bin"); }));
    EXPECT_TRUE(stderrText.text().isEmpty()) << stderrText.text().toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(batchFolders().isEmpty());
    EXPECT_FALSE(QFileInfo(definitionPath()).isFile());
}

// A backup copy that fails is never recorded (choosing it would answer "Its backup copy is missing"), and
// the batch folder made for it goes again.
TEST_F(BackupSafetyPeerTest, ACopyThatFailsIsNeverRecorded)
{
    PyftpdlibServer refusing;
    PyftpdlibServer::Options options;
    options.refuse = { QStringLiteral("RETR:guarded.bin") };
    ASSERT_TRUE(refusing.start(options)) << refusing.errorText().toStdString();
    const PeerAccount guarded = refusing.account();
    writeFile(guarded.localFolder + "/guarded.bin", "guarded");
    restoreOn(true);
    SessionWin *session = sessionOn(guarded);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    selectRows(session, { "guarded.bin" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1; }));
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("Some items were not removed."));
    EXPECT_EQ(readFile(guarded.localFolder + "/guarded.bin"), "guarded");
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(session->session()->backups().isEmpty());
    EXPECT_TRUE(batchFolders().isEmpty());
}

// The window closed, or the program quit, while a removal's backup copy still comes down from a slow
// server: the copy was never finished, so it was never recorded, and what it left of itself goes; Restore
// never offers a version that is missing or cut halfway (for a folder, one of its two files).
TEST_F(BackupSafetyPeerTest, ACopyCutShortByAClosedWindowOrAQuitLeavesNoRecord)
{
    const PeerAccount peer = startSlowServer();
    restoreOn(true);
    ScriptedDialogs dialogs;
    const auto removing = [&](const char *item) {
        SessionWin *session = sessionOn(peer);
        EXPECT_TRUE(removingUnderWay(session, QString::fromLatin1(item))) << item;
        return QPointer<SessionWin>(session);
    };
    const auto nothingKept = [&] {
        expectNothingKept(peer);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    };

    for (const char *item : { "big.bin", "tree" }) {
        SCOPED_TRACE(testing::Message() << item << ", the window closes");
        const QPointer<SessionWin> session = removing(item);
        EXPECT_TRUE(records().isEmpty()) << "a record is written once its copy is whole";
        session->close();
        nothingKept();
    }

    // Two windows, one copying the file, the other the folder, when the program quits; from the program's own
    // event loop, as the Quit command runs, which it ends.
    const QPointer<SessionWin> first = removing("big.bin");
    const QPointer<SessionWin> second = removing("tree");
    EXPECT_TRUE(records().isEmpty());
    bool quitted = false;
    QTimer::singleShot(0, [&] { quitted = platform::OrderlyQuit::run(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    ASSERT_TRUE(quitted);
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_TRUE(!second || !second->isVisible());
    nothingKept();
}

// The backup copies and their folders are private like every file of the program; an ordinary download keeps
// the modes of the user's own files.
TEST_F(BackupSafetyPeerTest, BackupCopiesArePrivateAndDownloadsAreNot)
{
    restoreOn(true);
    writeFile(account.localFolder + "/file.bin", "f");
    writeFile(account.localFolder + "/tree/inner/leaf.bin", "leaf");
    writeFile(account.localFolder + "/fetched.bin", "fetched");
    writeFile(account.localFolder + "/fetched tree/x.bin", "x");
    SessionWin *session = sessionOn(account);

    ScriptedDialogs dialogs;
    selectRows(session, { "file.bin", "tree" });
    session->remote_RemoveItem();
    ASSERT_TRUE(settled(session));
    ASSERT_EQ(records().size(), 2);
    const QString batch = backupsFolder() + QLatin1Char('/') + batchFolders().value(0);
    EXPECT_EQ(modeOf(batch), 0700);
    std::map<std::string, int> modes;
    QDirIterator it(batch, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        modes[QDir(batch).relativeFilePath(path).toStdString()] = modeOf(path);
    }
    EXPECT_EQ(modes,
        (std::map<std::string, int> {
            { "file.bin", 0600 }, { "tree", 0700 }, { "tree/inner", 0700 }, { "tree/inner/leaf.bin", 0600 } }));

    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    QDir().mkpath(downloads);
    controller->prefs_DownloadFolder = QString();
    selectRows(session, { "fetched.bin", "fetched tree" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(downloads + "/fetched tree/x.bin"); }));
    ASSERT_TRUE(settled(session));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(downloads + "/fetched.bin"), 0644);
    EXPECT_EQ(modeOf(downloads + "/fetched tree/x.bin"), 0644);
    EXPECT_EQ(modeOf(downloads + "/fetched tree"), int(0777 & ~mask));
}

// The program killed (SIGKILL, as a crash, the OOM killer or a power cut would end it) while a removal's
// backup copy came down: the copy was never recorded, and the next start removes what it left (a file under
// its partial name, a folder half filled, the batch folder), so Restore offers nothing. The program runs in a
// child process on the same data folders: this test program again, running KilledCopy.* alone.
constexpr char KilledCopyVariable[] = "TQ_KILLED_COPY";

// Starts a session in the child on the account the parent gives, removes the item, says "copying" once its
// copy is under way, and waits to be killed.
class KilledCopy : public CommandFixture
{
protected:
    void SetUp() override
    {
        // The parent's home, whose data folders the parent reads once this process is killed.
        useTestHome(qEnvironmentVariable(KilledCopyVariable));
        CommandFixture::SetUp();
    }

    void TestBody() override
    {
        PeerAccount account;
        account.port = quint16(qEnvironmentVariableIntValue("TQ_KILLED_COPY_PORT"));
        account.user = qEnvironmentVariable("TQ_KILLED_COPY_USER");
        account.password = qEnvironmentVariable("TQ_KILLED_COPY_PASSWORD");
        account.remoteFolder = qEnvironmentVariable("TQ_KILLED_COPY_FOLDER");
        controller->prefs_ConfirmBeforeRemovingFiles = QStringLiteral("ConfirmBeforeRemovingFiles:Off");
        restoreOn(true);
        ASSERT_TRUE(removingUnderWay(sessionOn(account), qEnvironmentVariable("TQ_KILLED_COPY_ITEM")));
        std::fputs("copying\n", stdout);
        std::fflush(stdout);
        waitFor([] { return false; }, 120000);
    }
};

[[maybe_unused]] const bool killedCopyRegistered = [] {
    if (!qEnvironmentVariableIsSet(KilledCopyVariable))
        return false;
    const std::source_location where = std::source_location::current();
    ::testing::RegisterTest("KilledCopy", "RemovesAndWaits", nullptr, nullptr, where.file_name(), int(where.line()),
        []() -> CommandFixture * { return new KilledCopy; });
    return true;
}();

TEST_F(BackupSafetyPeerTest, ACopyCutShortByAKillIsNeverOfferedAndGoesAtTheNextStart)
{
    const PeerAccount peer = startSlowServer();
    for (const char *item : { "big.bin", "tree" }) {
        SCOPED_TRACE(item);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(KilledCopyVariable), QDir::homePath());
        environment.insert(QStringLiteral("TQ_KILLED_COPY_PORT"), QString::number(peer.port));
        environment.insert(QStringLiteral("TQ_KILLED_COPY_USER"), peer.user);
        environment.insert(QStringLiteral("TQ_KILLED_COPY_PASSWORD"), peer.password);
        environment.insert(QStringLiteral("TQ_KILLED_COPY_FOLDER"), peer.remoteFolder);
        environment.insert(QStringLiteral("TQ_KILLED_COPY_ITEM"), QString::fromLatin1(item));
        StartedProcess program;
        ASSERT_TRUE(program.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=KilledCopy.*") }, environment));
        const bool copying = program.waitForLine("copying", 90000);
        ASSERT_TRUE(copying) << program.process().readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(program.finish(30000));
        EXPECT_TRUE(records().isEmpty()) << "a copy cut short was recorded";
        // What the kill left of the copy, for the start to find.
        EXPECT_EQ(batchFolders().size(), 1);

        // The next start.
        controller->close();
        QCoreApplication::processEvents();
        controller = VorrinWindow::instance();
        expectNothingKept(peer);

        restoreOn(true);
        SessionWin *session = sessionOn(peer);
        EXPECT_TRUE(session->session()->backups().isEmpty());
        session->ToolbarUpdater_Action();
        EXPECT_FALSE(session->commands.restore->isEnabled()) << "Restore offers a copy";
        session->close();
    }
}

} // namespace
