#include "platform/SmallFile.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SmallFile;

namespace {

constexpr qint64 Limit = 1000;

// A file of `size` bytes that takes no room on disk.
void sparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

} // namespace

TEST(SmallFile, ReadsARegularFileUpToItsBound)
{
    QTemporaryDir dir;
    const QString exact = dir.filePath(QStringLiteral("exact"));
    writeFile(exact, QByteArray(Limit, 'a'));
    const SmallFile read = SmallFile::read(exact, Limit);
    EXPECT_EQ(read.status, SmallFile::Status::Read);
    EXPECT_EQ(read.bytes, QByteArray(Limit, 'a'));

    const QString empty = dir.filePath(QStringLiteral("empty"));
    writeFile(empty);
    EXPECT_TRUE(SmallFile::read(empty, Limit).isRead());
    EXPECT_TRUE(SmallFile::read(empty, Limit).bytes.isEmpty());

    // A link to a regular file is that file.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(exact, link));
    EXPECT_EQ(SmallFile::read(link, Limit).bytes, QByteArray(Limit, 'a'));

    for (const QString &missing :
        { dir.filePath(QStringLiteral("none")), exact + QStringLiteral("/below"), QString() }) {
        const SmallFile none = SmallFile::read(missing, Limit);
        EXPECT_EQ(none.status, SmallFile::Status::Missing) << missing.toStdString();
        EXPECT_FALSE(none.existsUnread());
    }
}

// What the program must never wait on or take whole: each is refused at once, without its bytes, and says why.
TEST(SmallFile, RefusesWhatIsNotARegularFileOfItsSize)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString fifoLink = dir.filePath(QStringLiteral("fifo link"));
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString large = dir.filePath(QStringLiteral("large"));
    sparseFile(large, Limit + 1);
    const QString huge = dir.filePath(QStringLiteral("huge"));
    sparseFile(huge, qint64(64) * 1024 * 1024 * 1024);

    struct Case
    {
        QString path;
        const char *why;
    };
    const Case cases[] = {
        { fifo, "it is not a regular file" },
        { fifoLink, "it is not a regular file" },
        { zeroLink, "it is not a regular file" },
        { QStringLiteral("/dev/null"), "it is not a regular file" },
        { dir.path(), "it is not a regular file" },
        { large, "it is larger than 1000 bytes" },
        { huge, "it is larger than 1000 bytes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SmallFile refused = SmallFile::read(c.path, Limit);
        EXPECT_EQ(refused.status, SmallFile::Status::Refused);
        EXPECT_TRUE(refused.existsUnread());
        EXPECT_TRUE(refused.bytes.isEmpty());
        EXPECT_EQ(refused.why, QLatin1String(c.why));
        EXPECT_EQ(refused.problem(c.path),
            QStringLiteral("The file \u201c%1\u201d was not read: %2.").arg(c.path, QLatin1String(c.why)));
    }
}

TEST(SmallFile, AFileThatCannotBeOpenedIsUnreadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir dir;
    const QString closed = dir.filePath(QStringLiteral("closed"));
    writeFile(closed, "secret");
    ASSERT_TRUE(QFile::setPermissions(closed, {}));
    const SmallFile file = SmallFile::read(closed, Limit);
    EXPECT_EQ(file.status, SmallFile::Status::Unreadable);
    EXPECT_TRUE(file.existsUnread());
    EXPECT_FALSE(file.why.isEmpty());
}
