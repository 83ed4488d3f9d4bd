#include "platform/DocumentHandOver.h"
#include "support/DataFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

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
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000));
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

} // namespace
