#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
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

    platform::LineReader reader = platform::LineReader::fromBytes(readFile(path));
    EXPECT_EQ(reader.readLine(), QStringLiteral("host evil"));
    EXPECT_EQ(reader.readLine(), QStringLiteral("user "));
    EXPECT_EQ(reader.readLine(), QStringLiteral("21"));
    EXPECT_TRUE(reader.atEnd());
}

// The new content of every size, small enough to wait in a write buffer until the end (where a full disk
// once emptied the file and was reported as a success) or larger, fails and leaves the old file exactly as it was.
void expectTheOldFileStays(const QString &path, const QList<qsizetype> &sizes, int error)
{
    const QByteArray old = readFile(path);
    for (const qsizetype size : sizes) {
        SCOPED_TRACE(size);
        TextFileWriter writer(path);
        writer.writeLine(QStringLiteral("1"));
        writer.writeBytes(QByteArray(size, 'x'));
        const platform::WriteResult written = writer.commit();
        EXPECT_FALSE(written);
        EXPECT_EQ(written.why(), QString::fromLocal8Bit(std::strerror(error)));
        EXPECT_EQ(readFile(path), old);
        // No temporary file is left beside it.
        QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, QStringList { QFileInfo(path).fileName() });
    }
}

} // namespace

TEST(TextFileWriter, FailedWriteLeavesTheExistingFileInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tarvel Quenby Bookmarks"));
    writeFile(path, "1\ngood record\n");
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        expectTheOldFileStays(path, { 5000, 12000, 64 * 1024 }, EFBIG);
    }

    // A target that cannot be written (a folder in its place, a missing parent folder) fails too.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(TextFileWriter(dir.filePath(QStringLiteral("folder"))).commit());
    EXPECT_FALSE(TextFileWriter(dir.filePath(QStringLiteral("missing/file"))).commit());
}

TEST(TextFileWriter, AFullFileSystemLeavesTheExistingFileInPlace)
{
    QTemporaryDir dir;
    const FullFileSystem disk(dir.filePath(QStringLiteral("tiny")));
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a file system here; the file-size limit case covers a full disk";
    const QString path = disk.folder() + QStringLiteral("/My Settings");
    writeFile(path, "EnableRestore:On\n");
    ASSERT_TRUE(disk.fill());
    expectTheOldFileStays(path, { 1, 100, 12000, 200 * 1024 }, ENOSPC);
}

// A link in the file's place is kept, and the file it names is the one replaced.
TEST(TextFileWriter, ALinkKeepsPointingAtTheFileItNames)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("dotfiles/bookmarks"));
    writeFile(real, "0\n");
    const QString link = dir.filePath(QStringLiteral("Tarvel Quenby Bookmarks"));
    ASSERT_TRUE(QFile::link(real, link));
    TextFileWriter writer(link);
    writer.writeLine(QStringLiteral("1"));
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("1\n"));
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
