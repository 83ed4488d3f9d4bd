/*
 * Launches the built program as separate processes and checks that the link documents it is handed
 * end in a login and a listing on a pyftpdlib server. `SetUp` starts the server and makes two
 * folders. `linkFile` writes a link document for the server's account, naming one of those
 * folders. The tests then read the server's received commands. Documents are given at launch,
 * handed over by a later launch, or split between two simultaneous launches. `TearDown` terminates
 * any process still running.
 */
#include "peers/PyftpdlibServer.h"
#include "platform/DocumentHandOver.h"
#include "platform/FileCodes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString program = QStringLiteral(TQ_BUNDLE_DIR "/Contents/MacOS/TarvelQuenby");

// The program as the file manager starts it, with the documents it was handed.
class ProgramDocuments : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
        // Both folders must exist so that the `CWD` to a link's folder succeeds.
        QDir().mkpath(server.account().localFolder + QStringLiteral("/linked"));
        QDir().mkpath(server.account().localFolder + QStringLiteral("/other"));
    }

    void TearDown() override
    {
        // Each process still running is terminated and given up to 20 seconds to finish.
        for (QProcess *process : { &first, &second }) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                EXPECT_TRUE(process->waitForFinished(20000));
            }
        }
    }

    // Writes six newline-terminated lines in UTF-8: host, user, password, port, folder and "FTP".
    // The two file codes are then set on the file, and the file's path is returned.
    QString linkFile(
        const QString &name = QStringLiteral("Linked Server.lnkx"), const QString &folder = QStringLiteral("/linked"))
    {
        const PeerAccount account = server.account();
        const QString path = documents.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringList { account.host, account.user, account.password, QString::number(account.port), folder,
                        QStringLiteral("FTP") }
                        .join(QLatin1Char('\n'))
            + QLatin1Char('\n'))
                       .toUtf8());
        file.close();
        EXPECT_TRUE(platform::FileCodes::setCodes(path, QStringLiteral("L!nK"), QStringLiteral("kVr0")));
        return path;
    }

    void start(QProcess &process, const QStringList &arguments)
    {
        // Forwarded channels put the program's output into the test's own output.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    bool listened()
    {
        // The program counts as up once the hand-over socket file exists, checked for up to 20
        // seconds.
        const QString socket = platform::DocumentHandOver(QStringLiteral("TarvelQuenby")).socketPath();
        return waitUntil([&] { return QFileInfo::exists(socket); }, 20000);
    }

    // The session logged in and listed the link's folder.
    bool listedTheLinkedFolder()
    {
        return waitUntil(
            [&] {
                const QStringList commands = server.receivedCommands();
                // Requires a `USER` command with the account's user and any command starting with
                // `LIST` or `MLSD`.
                return commands.contains(QStringLiteral("USER ") + server.account().user)
                    && std::any_of(commands.begin(), commands.end(), [](const QString &c) {
                           return c.startsWith(QLatin1String("LIST")) || c.startsWith(QLatin1String("MLSD"));
                       });
            },
            20000);
    }

    PyftpdlibServer server;
    QTemporaryDir documents;
    QProcess first;
    QProcess second;
};

TEST_F(ProgramDocuments, ALinkGivenAtLaunchConnects)
{
    start(first, { linkFile() });
    EXPECT_TRUE(listedTheLinkedFolder()) << server.receivedCommands().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(server.receivedCommands().contains(QStringLiteral("CWD /linked")));
}

TEST_F(ProgramDocuments, ALinkHandedOverByALaterLaunchConnects)
{
    start(first, {});
    ASSERT_TRUE(listened());
    // The document is passed as a file URL rather than a plain path. The second process must exit
    // with 0, and the first must still be running afterwards.
    start(second, { QUrl::fromLocalFile(linkFile()).toString() });
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(listedTheLinkedFolder()) << server.receivedCommands().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Two launches at once both found no instance to hand over to, and both ran, writing one settings file:
// exactly one runs, and the other hands its document to it and ends.
TEST_F(ProgramDocuments, OfTwoLaunchesAtOnceOneRunsAndTakesTheOthersDocument)
{
    // Each document names its own folder, so a `CWD` to each folder shows that both documents were
    // handled.
    const QString one = linkFile(QStringLiteral("One.lnkx"), QStringLiteral("/linked"));
    const QString two = linkFile(QStringLiteral("Two.lnkx"), QStringLiteral("/other"));
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // Both processes are started before either is waited on, so their start-ups overlap.
    first.start(program, { one });
    second.start(program, { two });
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());

    // The one that ends, ends by handing over; the other stays.
    ASSERT_TRUE(waitUntil(
        [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; }, 20000));
    // If both have ended, `first` is taken as the ended one and `second` as the running one.
    QProcess &ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess &running = &ended == &first ? second : first;
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList commands = server.receivedCommands();
            return commands.contains(QStringLiteral("CWD /linked")) && commands.contains(QStringLiteral("CWD /other"));
        },
        20000))
        << server.receivedCommands().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);
}

} // namespace
