#include "ftpkit/FTPDownloadTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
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
