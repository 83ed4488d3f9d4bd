#include "ftpkit/FTPDownloadTarget.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// A download dropped before its end (an abort, a lost connection) leaves the target as it was, and its
// partial file goes; the removal runs on a pool thread, never in the caller's, which is the window's.
TEST(FTPDownloadTarget, AnUnfinishedDownloadIsRemovedOffTheCallersThread)
{
    for (const bool existing : { false, true }) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("big.bin"));
        if (existing) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        // The pool's one thread is held, so a removal queued there cannot have run yet.
        QThreadPool *pool = &ftpkit::FTPDownloadTarget::removals();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore held;
        pool->start([&held] { held.acquire(); });
        QString partial;
        {
            ftpkit::FTPDownloadTarget download(target);
            ASSERT_TRUE(download.open());
            ASSERT_EQ(download.device()->write(QByteArray(64 * 1024, 'x')), 64 * 1024);
            partial = download.device()->fileName();
        }
        EXPECT_TRUE(QFileInfo::exists(partial)) << "removed in the caller's thread";
        held.release();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        EXPECT_FALSE(QFileInfo::exists(partial));
        EXPECT_EQ(entries(dir), existing ? QStringList { QStringLiteral("big.bin") } : QStringList());
        if (existing) {
            EXPECT_EQ(contents(target), "old contents");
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
    QString partial;
    {
        ftpkit::FTPDownloadTarget download(dir.filePath(QStringLiteral("big.bin")));
        ASSERT_TRUE(download.open());
        partial = download.device()->fileName();
    }
    EXPECT_TRUE(ftpkit::FTPDownloadTarget::removals().waitForDone(10000));
    EXPECT_FALSE(QFileInfo::exists(partial));
    held.release();
    global->waitForDone();
    global->setMaxThreadCount(threads);
}

TEST(FTPDownloadTarget, ACommittedDownloadReplacesTheTargetAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.txt"));
    {
        ftpkit::FTPDownloadTarget download(target);
        ASSERT_TRUE(download.open());
        download.device()->write("new");
        ASSERT_TRUE(download.commit()) << download.errorString().toStdString();
    }
    ftpkit::FTPDownloadTarget::removals().waitForDone();
    EXPECT_EQ(entries(dir), QStringList { QStringLiteral("a.txt") });
    EXPECT_EQ(contents(target), "new");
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
        ftpkit::FTPDownloadTarget download(disk.folder() + QStringLiteral("/a.bin"));
        ASSERT_TRUE(download.open());
        ASSERT_EQ(download.device()->write(QByteArray(12 * 1024, 'x')), 12 * 1024);
        EXPECT_FALSE(download.commit());
        EXPECT_EQ(download.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        download.discard();
    }
    ASSERT_TRUE(disk.makeReadOnly());
    ftpkit::FTPDownloadTarget readOnly(disk.folder() + QStringLiteral("/b.bin"));
    EXPECT_FALSE(readOnly.open());
    EXPECT_EQ(readOnly.errorString(), QString::fromLocal8Bit(std::strerror(EROFS)));
}
