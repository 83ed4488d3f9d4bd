#include "platform/DocumentHandOver.h"
#include "support/DataFiles.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString program = QStringLiteral(TQ_BUNDLE_DIR "/Contents/MacOS/TarvelQuenby");

// The program started as a user starts it; it is up once it listens for documents from later launches.
struct Running
{
    QProcess process;

    Running()
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted());
        const QString socket = platform::DocumentHandOver(QStringLiteral("TarvelQuenby")).socketPath();
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }, 20000));
    }

    void endAsTheSessionDoes()
    {
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

TEST(Program, EndingItWritesTheSettingsAndEachStartIsCounted)
{
    {
        Running first;
        first.endAsTheSessionDoes();
    }
    QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[12], "");
    EXPECT_EQ(lines[27], ":Tarvel Quenby Data:Tarvel Quenby Bookmarks");

    for (const QByteArray &count : { QByteArray("1"), QByteArray("2") }) {
        Running next;
        next.endAsTheSessionDoes();
        lines = settingsOnDisk();
        ASSERT_EQ(lines.size(), 30);
        EXPECT_EQ(lines[12], count);
    }
}

// Under a file-size limit (ulimit -f) a write past it fails with "File too large" and the program runs on: it
// never ends by the limit's signal, which would take every open session with it. The settings written at
// quit go past a limit of one byte; the failure is said on stderr and the program ends as it should.
TEST(Program, AFileSizeLimitFailsAWriteAndNeverEndsTheProgram)
{
    QProcess process;
    process.setChildProcessModifier([] {
        // The test's own handling of the signal must not reach the program: it decides for itself.
        struct sigaction byDefault
        {
        };
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &byDefault, nullptr);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted());
    const QString socket = platform::DocumentHandOver(QStringLiteral("TarvelQuenby")).socketPath();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }, 20000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString said = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(said.contains(
        QStringLiteral("The settings could not be saved to \u201c%1\u201d: File too large.").arg(settingsPath())))
        << said.toStdString();
    EXPECT_TRUE(settingsOnDisk().isEmpty());
}

TEST(Program, ASecondLaunchHandsOverAndLeavesTheFirstRunning)
{
    Running first;
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, { QStringLiteral("/nonexistent/Some Link.lnkx") });
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
    first.endAsTheSessionDoes();
    EXPECT_EQ(settingsOnDisk().size(), 30);
}

// Whether the folder's inotify descriptor told of an open of the file named `name` since it was last read.
bool toldOfOpen(int inotify, const QByteArray &name)
{
    alignas(inotify_event) char buffer[4096];
    bool opened = false;
    for (ssize_t n; (n = ::read(inotify, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if ((event->mask & IN_OPEN) && event->len > 0 && name == event->name)
                opened = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return opened;
}

// Two launches at once both found no instance to hand over to, and both ran. Here the first is the test, caught
// where the race lies: it has claimed the instance and does not listen yet. The second launch must not run: it
// waits for the first to listen, hands its document over and ends.
TEST(Program, ALaunchWhileAnotherIsStartingHandsOverToItAndEnds)
{
    platform::DocumentHandOver first(QStringLiteral("TarvelQuenby"));
    const QString socket = first.socketPath();
    const QByteArray lockName = QFile::encodeName(QFileInfo(socket).fileName() + QStringLiteral(".lock"));
    const int lock
        = ::open(QFile::encodeName(socket + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(::inotify_add_watch(inotify, QFile::encodeName(QFileInfo(socket).path()).constData(), IN_OPEN), 0);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, { QStringLiteral("/nonexistent/Some Link.lnkx") });
    ASSERT_TRUE(second.waitForStarted());
    // It has found nobody to hand over to and tries to claim the instance itself; or, as before, it listens.
    bool claiming = false;
    ASSERT_TRUE(waitUntil(
        [&] { return (claiming = claiming || toldOfOpen(inotify, lockName)) || QFileInfo::exists(socket); }, 20000));
    ::close(inotify);
    EXPECT_FALSE(QFileInfo::exists(socket)) << "the second launch listens beside the first";
    ASSERT_TRUE(claiming);

    // The first is up: it listens now, and the document comes to it.
    ::close(lock);
    ASSERT_EQ(first.listen(), platform::DocumentHandOver::Listening::Started);
    QSignalSpy received(&first, &platform::DocumentHandOver::documentsReceived);
    ASSERT_TRUE(received.wait(20000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList { "/nonexistent/Some Link.lnkx" });
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

// An instance still busy starting takes its connections but reads nothing yet: the launch leaves its document
// written to it and ends, neither running itself nor sending the document a second time.
TEST(Program, ALaunchHandsOverOnceToAnInstanceTooBusyToAnswer)
{
    const QString socket = platform::DocumentHandOver(QStringLiteral("TarvelQuenby")).socketPath();
    const int lock
        = ::open(QFile::encodeName(socket + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    QLocalServer busy;
    busy.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(busy.listen(socket));

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, { QStringLiteral("/nonexistent/Some Link.lnkx") });
    // Blocking: this instance answers nothing meanwhile.
    ASSERT_TRUE(second.waitForFinished(40000));
    EXPECT_EQ(second.exitCode(), 0);

    QByteArrayList lists;
    while (busy.waitForNewConnection(0)) {
        QLocalSocket *connection = busy.nextPendingConnection();
        QByteArray list;
        while (connection->waitForReadyRead(1000))
            list += connection->readAll();
        lists.append(list + connection->readAll());
    }
    EXPECT_EQ(lists, QByteArrayList { QByteArray("/nonexistent/Some Link.lnkx\0\0", 29) });
    ::close(lock);
}

} // namespace
