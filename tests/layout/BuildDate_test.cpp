#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The build date is part of a generated header that the version data compiles in: a date taken at each
// configure made every run of ./test rebuild and relink everything that links the platform layer.
namespace {

bool configure(const QString &buildFolder, QString &output)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"),
        { QStringLiteral("-S"), QStringLiteral(TQ_SOURCE_DIR), QStringLiteral("-B"), buildFolder,
            QStringLiteral("-DTQ_BUILD_TESTS=OFF"), QStringLiteral("-DTQ_BUILD_BENCH=OFF") });
    const bool done = cmake.waitForFinished(240000);
    output = QString::fromLocal8Bit(cmake.readAll());
    return done && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

QByteArray versionHeader(const QString &buildFolder)
{
    QFile file(buildFolder + QStringLiteral("/generated/version.h"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BuildDate, AnUnchangedTreeConfiguresTheSameVersionHeaderAgain)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    QString output;
    ASSERT_TRUE(configure(build.path(), output)) << output.toStdString();
    const std::string first = versionHeader(build.path()).toStdString();
    ASSERT_NE(first.find("TQ_BUILD_TIME_UTC \"20"), std::string::npos) << first;

    // The date is given to the second: a later configure lies in another second.
    QTest::qSleep(1100);
    ASSERT_TRUE(configure(build.path(), output)) << output.toStdString();
    EXPECT_EQ(versionHeader(build.path()).toStdString(), first);
}

} // namespace
