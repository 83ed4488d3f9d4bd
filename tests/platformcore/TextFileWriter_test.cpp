#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::TextFileWriter;

namespace {

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

TEST(TextFileWriter, WritesUtf8LinesWithLfAndOwnerOnlyMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("My Settings"));
    writeFile(path, "old\n");
    QFile::setPermissions(path, OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    TextFileWriter writer(path);
    writer.writeLine(QStringLiteral("EnableRestore:On"));
    writer.writeLine(QStringLiteral("café"));
    writer.writeLine(QString());
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(readFile(path), QByteArray("EnableRestore:On\ncaf\xc3\xa9\n\n"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "My Settings" });

    const QString fresh = dir.filePath(QStringLiteral("new"));
    TextFileWriter second(fresh);
    second.writeLine(QStringLiteral("1"));
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(modeOf(fresh), 0600);
}

TEST(TextFileWriter, ValueWithLineBreaksStaysOneLine)
{
    EXPECT_EQ(TextFileWriter::oneLine(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a b c d"));
    EXPECT_EQ(TextFileWriter::oneLine(QStringLiteral("\n\n")), QStringLiteral("  "));
    EXPECT_EQ(TextFileWriter::oneLine(QStringLiteral("plain")), QStringLiteral("plain"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("link"));
    TextFileWriter writer(path);
    writer.writeLine(QStringLiteral("host\nevil"));
    writer.writeLine(QStringLiteral("user\r\n"));
    writer.writeLine(QStringLiteral("21"));
    ASSERT_TRUE(writer.commit());

    platform::LineReader reader(path);
    EXPECT_EQ(reader.readLine(), QStringLiteral("host evil"));
    EXPECT_EQ(reader.readLine(), QStringLiteral("user "));
    EXPECT_EQ(reader.readLine(), QStringLiteral("21"));
    EXPECT_TRUE(reader.atEnd());
}

TEST(TextFileWriter, FailedWriteLeavesTheExistingFileInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tarvel Quenby Bookmarks"));
    writeFile(path, "1\ngood record\n");

    {
        const FileSizeLimit limit(4096);
        TextFileWriter writer(path);
        writer.writeLine(QStringLiteral("1"));
        writer.writeBytes(QByteArray(64 * 1024, 'x'));
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_EQ(readFile(path), QByteArray("1\ngood record\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Tarvel Quenby Bookmarks" });

    // A target that cannot be written (a folder in its place, a missing parent folder) fails too.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(TextFileWriter(dir.filePath(QStringLiteral("folder"))).commit());
    EXPECT_FALSE(TextFileWriter(dir.filePath(QStringLiteral("missing/file"))).commit());
}

TEST(TextFileWriter, SetsCodesAndRefusesMalformedOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.kvb"));
    TextFileWriter writer(path);
    writer.writeBytes("0\n");
    writer.setCodes(QStringLiteral("KvBm"), QStringLiteral("kVr0"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(platform::FileCodes::type(path), QStringLiteral("KvBm"));
    EXPECT_EQ(platform::FileCodes::creator(path), QStringLiteral("kVr0"));

    writeFile(path, "kept\n");
    TextFileWriter bad(path);
    bad.writeLine(QStringLiteral("x"));
    bad.setCodes(QStringLiteral("TOOLONG"), QStringLiteral("kVr0"));
    EXPECT_FALSE(bad.commit());
    EXPECT_EQ(readFile(path), QByteArray("kept\n"));
}
