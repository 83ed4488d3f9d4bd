/*
 * Checks the drag marker. isMarker matches a path only when its last component is the marker name,
 * in any letter case and with or without a trailing slash. create makes a new owner-only folder
 * per call, holding an empty, invisible regular file of that name. Destroying the returned object
 * removes its own folder and leaves the others alone. create returns null when the parent folder
 * does not exist.
 */
#include "platform/DragMarker.h"
#include "platform/FileCodes.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::DragMarker;

TEST(DragMarker, RecognisesTheMarkerByItsNameInAnyLetterCase)
{
    for (const char *item : { "drag__tq.txt", "DRAG__TQ.TXT", "/home/u/Downloads/drag__tq.txt", "/tmp/drag__tq.txt/" })
        EXPECT_TRUE(DragMarker::isMarker(QString::fromUtf8(item))) << item;
    // A single underscore, a suffix, a prefix, or the name as a non-final component are all
    // rejected.
    for (const char *item : { "drag__tq.txt.bak", "xdrag__tq.txt", "/drag__tq.txt/x", "drag_tq.txt", "", "/" })
        EXPECT_FALSE(DragMarker::isMarker(QString::fromUtf8(item))) << item;
}

TEST(DragMarker, EachDragGetsAnEmptyInvisibleMarkerInAFreshPrivateFolder)
{
    QTemporaryDir temp;
    auto first = DragMarker::create(temp.path());
    auto second = DragMarker::create(temp.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->folder(), second->folder());
    for (const DragMarker *marker : { first.get(), second.get() }) {
        EXPECT_EQ(QFileInfo(marker->path()).fileName(), QStringLiteral("drag__tq.txt"));
        EXPECT_EQ(QFileInfo(marker->path()).path(), marker->folder());
        struct stat folder
        {
        };
        struct stat file
        {
        };
        // lstat reports a symbolic link as itself instead of following it, so the checks see the
        // real entries.
        ASSERT_EQ(lstat(QFile::encodeName(marker->folder()).constData(), &folder), 0);
        ASSERT_EQ(lstat(QFile::encodeName(marker->path()).constData(), &file), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        // Masking with 0777 keeps only the permission bits; 0700 means owner read, write and
        // search, nothing for others.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_TRUE(S_ISREG(file.st_mode));
        EXPECT_EQ(file.st_size, 0);
        EXPECT_TRUE(platform::FileCodes::isInvisible(marker->path()));
    }

    const QString folder = first->folder();
    // Resetting runs the first marker's destructor, which must take its folder with it.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(second->path()));
    EXPECT_EQ(DragMarker::create(temp.filePath(QStringLiteral("missing"))), nullptr);
}
