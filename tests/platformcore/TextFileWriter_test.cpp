#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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

namespace {

// The writer's temporary files in the folder.
QStringList temporaries(const QString &folder)
{
    return QDir(folder).entryList(
        { QStringLiteral(".tq-save-*") }, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

// A socket file at path, as a program that listens there leaves it; -1 when none could be made.
int bindSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file type bits of what the path names, through links.
mode_t typeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

// A rename over a device, a pipe, a socket or a folder would take it out of its folder (as root a settings
// file linked to /dev/zero once replaced /dev/zero): the write fails with the reason and leaves it there,
// whether the path is the thing itself or a link to it.
TEST(TextFileWriter, OnlyARegularFileOrNothingIsReplaced)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket = dir.filePath(QStringLiteral("socket"));
    const int socketFd = bindSocket(socket);
    ASSERT_GE(socketFd, 0);
    // A device of the case's own, so a writer that replaced it would harm nothing else (only root makes one).
    const QString device = dir.filePath(QStringLiteral("null"));
    const bool hasDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    struct Case
    {
        QString target;
        QString why;
    };
    QList<Case> cases = {
        { folder, QStringLiteral("it is a folder") },
        { pipe, QStringLiteral("it is a pipe") },
        { socket, QStringLiteral("it is a socket") },
    };
    if (hasDevice)
        cases.append({ device, QStringLiteral("it is a device") });
    for (const Case &c : std::as_const(cases)) {
        const mode_t type = typeOf(c.target);
        const QString link = c.target + QStringLiteral(" link");
        ASSERT_TRUE(QFile::link(c.target, link));
        for (const QString &path : { c.target, link }) {
            SCOPED_TRACE(path.toStdString());
            TextFileWriter writer(path);
            writer.writeLine(QStringLiteral("EnableRestore:On"));
            const platform::WriteResult written = writer.commit();
            EXPECT_FALSE(written);
            EXPECT_EQ(written.why(), c.why);
            EXPECT_EQ(typeOf(path), type);
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    ::close(socketFd);

    // A loop of links names no file at all.
    const QString loop = dir.filePath(QStringLiteral("loop"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const platform::WriteResult looped = TextFileWriter(loop).commit();
    EXPECT_FALSE(looped);
    EXPECT_EQ(looped.why(), QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());

    // A link to nothing yet is a file to be: it is made where the link points, and the link stays.
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("made")), dangling));
    TextFileWriter toBe(dangling);
    toBe.writeLine(QStringLiteral("1"));
    ASSERT_TRUE(toBe.commit());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("made"))), QByteArray("1\n"));
}

namespace {

void writeSecrets(const QString &path, qsizetype size)
{
    TextFileWriter writer(path);
    writer.writeLine(QStringLiteral("password"));
    writer.writeBytes(QByteArray(size, 's'));
    (void)writer.commit();
}

} // namespace

// A writer killed while it writes leaves nothing named beside the file: the bytes it wrote (a whole bookmarks
// file, passwords and all) went to a file without a name. The old file stays whole.
TEST(TextFileWriter, AWriteKilledWhileItWritesLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tarvel Quenby Bookmarks"));
    writeFile(path, "0\n");
    // The file-size limit ends the writer halfway with SIGXFSZ, as a kill would, in the middle of its write.
    const int signal = signalThatEnded([&] {
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit { 64 * 1024, RLIM_INFINITY };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writeSecrets(path, 1024 * 1024);
    });
    ASSERT_EQ(signal, SIGXFSZ);
    EXPECT_EQ(folderEntries(dir.path()), QStringList { QFileInfo(path).fileName() });
    EXPECT_EQ(readFile(path), QByteArray("0\n"));
}

// Killed after the new file is whole and named, before its rename: the named copy is left, and the next start
// removes it. A copy whose writer still runs, and whatever else is there, stays.
TEST(TextFileWriter, ACopyLeftByAKilledWriteGoesAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("My Settings"));
    writeFile(path, "old\n");
    const int signal = signalThatEnded([&] {
        TextFileWriter::setBeforePlacing([] { ::kill(::getpid(), SIGKILL); });
        writeSecrets(path, 100);
    });
    ASSERT_EQ(signal, SIGKILL);
    const QStringList left = temporaries(dir.path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(readFile(dir.filePath(left.first())).startsWith("password\n"));

    // Look-alikes that are not the writer's: another name, a folder and a link of its pattern.
    writeFile(dir.filePath(QStringLiteral(".tq-save-short")), "x");
    writeFile(dir.filePath(QStringLiteral(".tq-save-abc1234")), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".tq-save-Folder")));
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral(".tq-save-Linked"))));
    // Another user's, where this user may change their folder (only root can make one).
    const QString theirs = dir.filePath(QStringLiteral(".tq-save-Theirs"));
    writeFile(theirs, "x");
    const bool hasTheirs = ::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0;
    if (!hasTheirs)
        QFile::remove(theirs);

    EXPECT_EQ(TextFileWriter::removeLeftovers(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(left.first())));
    EXPECT_EQ(readFile(path), QByteArray("old\n"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".tq-save-Folder"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".tq-save-Linked"))).isSymLink());

    // A start while a write is under way (here, this process's own) leaves its copy to it.
    int removedMeanwhile = -1;
    TextFileWriter::setBeforePlacing([&] { removedMeanwhile = TextFileWriter::removeLeftovers(dir.path()); });
    TextFileWriter writer(path);
    writer.writeLine(QStringLiteral("new"));
    const platform::WriteResult written = writer.commit();
    TextFileWriter::setBeforePlacing({});
    EXPECT_TRUE(written);
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(readFile(path), QByteArray("new\n"));
    QStringList lookAlikes { ".tq-save-Folder", ".tq-save-Linked", ".tq-save-abc1234", ".tq-save-short" };
    if (hasTheirs)
        lookAlikes.insert(2, QStringLiteral(".tq-save-Theirs"));
    EXPECT_EQ(temporaries(dir.path()), lookAlikes);
}

// A sweep the moment a copy has a name leaves it to its writer, in both forms of the copy: unnamed until it is
// whole, and named from the start (file systems without O_TMPFILE), where mkostemp names it before it can be
// locked.
TEST(TextFileWriter, ASweepTheMomentACopyIsNamedLeavesItToItsWriter)
{
    for (const bool unnamed : { true, false }) {
        SCOPED_TRACE(unnamed ? "unnamed copy" : "named copy");
        const auto restore = qScopeGuard([] {
            TextFileWriter::setUnnamedFiles(true);
            TextFileWriter::setOnNamed({});
        });
        TextFileWriter::setUnnamedFiles(unnamed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("My Settings"));
        writeFile(path, "old\n");
        QList<int> removedMeanwhile;
        TextFileWriter::setOnNamed([&] { removedMeanwhile << TextFileWriter::removeLeftovers(dir.path()); });
        TextFileWriter writer(path);
        writer.writeLine(QStringLiteral("new"));
        const platform::WriteResult written = writer.commit();
        EXPECT_TRUE(written) << written.why().toStdString();
        EXPECT_EQ(removedMeanwhile, QList<int> { 0 });
        EXPECT_EQ(readFile(path), QByteArray("new\n"));
        EXPECT_EQ(folderEntries(dir.path()), QStringList { QFileInfo(path).fileName() });
    }
}

// Another start's sweep, running over and over beside a writer that writes over and over, never takes the copy
// of a write under way: no write fails, and the file always holds the last one. Both forms of the copy: unnamed
// until it is whole, and named from the start (file systems without O_TMPFILE).
TEST(TextFileWriter, ASweepBesideALiveWriterTakesNothingOfIt)
{
    constexpr int Writes = 300;
    for (const bool unnamed : { true, false }) {
        SCOPED_TRACE(unnamed ? "unnamed copy" : "named copy");
        TextFileWriter::setUnnamedFiles(unnamed);
        const auto restore = qScopeGuard([] { TextFileWriter::setUnnamedFiles(true); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("My Settings"));
        std::atomic<bool> stop { false };
        std::atomic<int> sweeps { 0 };
        std::atomic<int> removed { 0 };
        std::thread sweeper([&] {
            while (!stop) {
                removed += TextFileWriter::removeLeftovers(dir.path());
                ++sweeps;
            }
        });
        while (sweeps == 0)
            std::this_thread::yield();
        QStringList failures;
        for (int i = 0; i < Writes; ++i) {
            TextFileWriter writer(path);
            writer.writeLine(QString::number(i));
            const platform::WriteResult written = writer.commit();
            if (!written)
                failures << QStringLiteral("write %1: %2").arg(i).arg(written.why());
            else if (readFile(path) != QByteArray::number(i) + '\n')
                failures << QStringLiteral("write %1: the file holds %2").arg(i).arg(QString::fromUtf8(readFile(path)));
        }
        stop = true;
        sweeper.join();
        EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << Writes << " writes failed, the first "
                                        << failures.value(0).toStdString();
        EXPECT_EQ(removed, 0);
        EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(' ').toStdString();
    }
}
