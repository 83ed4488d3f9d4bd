#include "ftpkit/FTPDownloadTarget.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ftpkit::FTPDownloadTarget;
using ftpkit::Replacing;

namespace {

// What an open descriptor of this process is ("<folder>/#<inode> (deleted)" for a file without a name);
// empty once it is closed.
QString openFile(int fd)
{
    char link[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link);
    return n > 0 ? QString::fromLocal8Bit(link, n) : QString();
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The two forms of a download's file: without a name, and (as on a file system without O_TMPFILE) named.
class Form
{
public:
    explicit Form(bool named) { FTPDownloadTarget::setNamedOnly(named); }
    ~Form() { FTPDownloadTarget::setNamedOnly(false); }
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;
};

const char *formName(bool named)
{
    return named ? "named" : "unnamed";
}

} // namespace

// A download dropped before its end (an abort, a lost connection) leaves the target as it was, and its
// partial file goes; its file is let go of on a pool thread, never in the caller's, which is the window's:
// the last close is what frees the blocks.
TEST(FTPDownloadTarget, AnUnfinishedDownloadIsLetGoOfOffTheCallersThread)
{
    for (const bool named : { false, true }) {
        for (const bool existing : { false, true }) {
            SCOPED_TRACE(std::string(formName(named)) + (existing ? ", replacing a file" : ", a new file"));
            const Form form(named);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString target = dir.filePath(QStringLiteral("big.bin"));
            if (existing)
                writeFile(target, "old contents");
            // The pool's one thread is held, so what is queued there cannot have run yet.
            QThreadPool *pool = &FTPDownloadTarget::removals();
            const int threads = pool->maxThreadCount();
            pool->setMaxThreadCount(1);
            QSemaphore held;
            pool->start([&held] { held.acquire(); });
            int fd = -1;
            QString partial;
            {
                FTPDownloadTarget download(target);
                ASSERT_TRUE(download.open());
                ASSERT_EQ(download.device()->write(QByteArray(64 * 1024, 'x')), 64 * 1024);
                fd = download.device()->handle();
                partial = openFile(fd);
                ASSERT_TRUE(partial.startsWith(dir.path() + QStringLiteral("/"))) << partial.toStdString();
            }
            EXPECT_EQ(openFile(fd), partial) << "let go of in the caller's thread";
            held.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
            EXPECT_NE(openFile(fd), partial);
            EXPECT_EQ(folderEntries(dir.path()), existing ? QStringList { QStringLiteral("big.bin") } : QStringList());
            if (existing) {
                EXPECT_EQ(readFile(target), "old contents");
            }
        }
    }
}

// The global pool also draws the windows (Qt hands it the raster engine's tall fills): the removal of a
// partial file never waits there, nor makes a drawing wait behind it.
TEST(FTPDownloadTarget, ARemovalNeverQueuesBehindTheGlobalPool)
{
    QTemporaryDir dir;
    QThreadPool *global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    global->setMaxThreadCount(1);
    QSemaphore held;
    global->start([&held] { held.acquire(); });
    int fd = -1;
    QString partial;
    {
        FTPDownloadTarget download(dir.filePath(QStringLiteral("big.bin")));
        ASSERT_TRUE(download.open());
        fd = download.device()->handle();
        partial = openFile(fd);
    }
    EXPECT_TRUE(FTPDownloadTarget::removals().waitForDone(10000));
    EXPECT_NE(openFile(fd), partial);
    held.release();
    global->waitForDone();
    global->setMaxThreadCount(threads);
}

// A committed download is the target, with the mode its kind gives it, and nothing else is left: a new file
// 0644, a replaced one keeps its mode, a private one 0600.
TEST(FTPDownloadTarget, ACommittedDownloadTakesTheTargetsPlaceAndLeavesNothingBehind)
{
    const struct
    {
        const char *name;
        const char *old; // none: no file there
        mode_t oldMode;
        bool privateFile;
        Replacing replacing;
        mode_t mode;
    } cases[] = {
        { "a new file", nullptr, 0, false, Replacing::Allowed, 0644 },
        { "a new file, replacing refused", nullptr, 0, false, Replacing::Refused, 0644 },
        { "a replaced file", "old", 0640, false, Replacing::Allowed, 0640 },
        { "a private copy", "old", 0644, true, Replacing::Allowed, 0600 },
    };
    for (const bool named : { false, true }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(formName(named)) + ", " + c.name);
            const Form form(named);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("a.txt"));
            if (c.old) {
                writeFile(target, c.old);
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.oldMode), 0);
            }
            {
                FTPDownloadTarget download(target, c.privateFile, c.replacing);
                ASSERT_TRUE(download.open());
                download.device()->write("new");
                ASSERT_TRUE(download.commit()) << download.errorString().toStdString();
            }
            FTPDownloadTarget::removals().waitForDone();
            EXPECT_EQ(folderEntries(dir.path()), QStringList { QStringLiteral("a.txt") });
            EXPECT_EQ(readFile(target), "new");
            EXPECT_EQ(modeOf(target), c.mode);
        }
    }
}

// A download told not to replace (the user settled the question before that file was there) leaves a file
// put at its target while it came down, and says so; one allowed to replace takes its place.
TEST(FTPDownloadTarget, AFileMadeWhileItCameDownIsReplacedOnlyWhenThatWasAllowed)
{
    for (const bool named : { false, true }) {
        for (const Replacing replacing : { Replacing::Refused, Replacing::Allowed }) {
            const bool refused = replacing == Replacing::Refused;
            SCOPED_TRACE(std::string(formName(named)) + (refused ? ", refused" : ", allowed"));
            const Form form(named);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("a.txt"));
            {
                FTPDownloadTarget download(target, false, replacing);
                ASSERT_TRUE(download.open());
                download.device()->write("downloaded");
                writeFile(target, "the user's own");
                EXPECT_EQ(download.commit(), !refused);
                if (refused) {
                    EXPECT_EQ(download.errorString(),
                        QStringLiteral(
                            "a file of that name was put there while it came down, and it was left as it is"));
                    download.discard();
                }
            }
            FTPDownloadTarget::removals().waitForDone();
            EXPECT_EQ(folderEntries(dir.path()), QStringList { QStringLiteral("a.txt") });
            EXPECT_EQ(readFile(target), refused ? "the user's own" : "downloaded");
        }
    }
}

// A network file system may report a write it could not make only at the close: the commit then fails with
// that reason, and the target stays as it was, never replaced by a file that may have holes.
TEST(FTPDownloadTarget, AFailingCloseOnCommitFailsWithItsReasonAndLeavesTheTarget)
{
    FTPDownloadTarget::setCloseFailure(EIO);
    for (const bool named : { false, true }) {
        for (const bool existing : { true, false }) {
            SCOPED_TRACE(std::string(formName(named)) + (existing ? ", replacing a file" : ", a new file"));
            const Form form(named);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("a.bin"));
            if (existing)
                writeFile(target, "old");
            {
                FTPDownloadTarget download(target, false, existing ? Replacing::Allowed : Replacing::Refused);
                ASSERT_TRUE(download.open());
                download.device()->write("new");
                EXPECT_FALSE(download.commit());
                EXPECT_EQ(download.errorString(), QString::fromLocal8Bit(std::strerror(EIO)));
                download.discard();
            }
            EXPECT_EQ(folderEntries(dir.path()), existing ? QStringList { QStringLiteral("a.bin") } : QStringList());
            if (existing) {
                EXPECT_EQ(readFile(target), "old");
            }
        }
    }
    FTPDownloadTarget::setCloseFailure(0);
}

// A target that cannot be made or saved gives the system's reason, not Qt's "Unknown error": a read-only file
// system refuses the file, and a disk with less room left than the bytes held back until the commit takes
// them in part, then refuses the rest.
TEST(FTPDownloadTarget, ATargetThatCannotBeMadeOrSavedSaysWhy)
{
    QTemporaryDir dir;
    const FullFileSystem disk(dir.filePath(QStringLiteral("disk")));
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a file system here";
    const QString filler = disk.folder() + QStringLiteral("/.filler");
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 8192));
    {
        FTPDownloadTarget download(disk.folder() + QStringLiteral("/a.bin"));
        ASSERT_TRUE(download.open());
        ASSERT_EQ(download.device()->write(QByteArray(12 * 1024, 'x')), 12 * 1024);
        EXPECT_FALSE(download.commit());
        EXPECT_EQ(download.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        download.discard();
    }
    ASSERT_TRUE(disk.makeReadOnly());
    FTPDownloadTarget readOnly(disk.folder() + QStringLiteral("/b.bin"));
    EXPECT_FALSE(readOnly.open());
    EXPECT_EQ(readOnly.errorString(), QString::fromLocal8Bit(std::strerror(EROFS)));
}

// A download killed half-way (with the program) leaves no hidden file in the user's folder: an unnamed one
// goes with the process; a named one is left without its lock, by which the start's sweep knows it from the
// file of a download still under way, which holds its lock until it lets go of the file.
TEST(FTPDownloadTarget, ADownloadKilledHalfWayLeavesNothingHiddenOrNothingLocked)
{
    const auto locked = [](const QString &path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return held;
    };
    for (const bool named : { false, true }) {
        SCOPED_TRACE(formName(named));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("big.bin"));
        writeFile(target, "the good old copy");
        const int signal = signalThatEnded([&] {
            const rlimit noCore { 0, 0 };
            ::setrlimit(RLIMIT_CORE, &noCore);
            FTPDownloadTarget::setNamedOnly(named);
            FTPDownloadTarget download(target);
            if (!download.open() || download.device()->write(QByteArray(1024 * 1024, 'b')) != 1024 * 1024
                || !download.device()->flush())
                ::_exit(1);
            ::kill(::getpid(), SIGKILL);
        });
        ASSERT_EQ(signal, SIGKILL);
        const QStringList left = folderEntries(dir.path());
        EXPECT_EQ(readFile(target), "the good old copy");
        if (!named) {
            EXPECT_EQ(left, QStringList { QStringLiteral("big.bin") });
            continue;
        }
        ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(left.first().startsWith(QLatin1String(FTPDownloadTarget::PartialPrefix)));
        EXPECT_FALSE(locked(dir.filePath(left.first())));

        const Form form(named);
        FTPDownloadTarget live(dir.filePath(QStringLiteral("live.bin")));
        ASSERT_TRUE(live.open());
        const QString livePartial = openFile(live.device()->handle());
        EXPECT_TRUE(locked(livePartial));
        live.discard();
        EXPECT_FALSE(QFileInfo::exists(livePartial));
    }
}
