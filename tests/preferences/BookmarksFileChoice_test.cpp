#include "controller/DocumentCodes.h"
#include "platform/FileCodes.h"
#include "preferences/BookmarksFileChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using BookmarksFileChoice::Verdict;

namespace {

QString make(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

TEST(BookmarksFileChoice, TakesABookmarksFileByItsCodesOrItsCountLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        QByteArray content;
        Verdict verdict;
    } cases[] = {
        { "Bookmarks", "1\nwork\nftp.example.org\nann\npw\n21\nFTP\n/\n", Verdict::Usable },
        { "Empty list", "0\n", Verdict::Usable },
        { "Windows line ends", "2\r\nwork\r\n", Verdict::Usable },
        { "No line end", "3", Verdict::Usable },
        { "Count with blanks", " 4 \nx\n", Verdict::Usable },
        { "notes.txt", "Shopping list\nmilk\n", Verdict::NotBookmarksFile },
        { "Empty", "", Verdict::NotBookmarksFile },
        { "Signed", "-1\n", Verdict::NotBookmarksFile },
        { "Number then text", "12 bookmarks\n", Verdict::NotBookmarksFile },
        { "Long digits", QByteArray(100, '7'), Verdict::NotBookmarksFile },
        { "Binary", QByteArray("\x89PNG\r\n\x1a\n", 8), Verdict::NotBookmarksFile },
    };
    for (const auto &c : cases) {
        const QString path = make(dir, QString::fromUtf8(c.name), c.content);
        ASSERT_FALSE(path.isEmpty()) << c.name;
        EXPECT_EQ(BookmarksFileChoice::check(path), c.verdict) << c.name;
    }

    // A file of any content with the bookmarks codes, where the file system keeps them.
    const QString coded = make(dir, QStringLiteral("Coded"), "not a count\n");
    if (platform::FileCodes::setCodes(coded, DocumentCodes::BookmarksFileType, DocumentCodes::Creator)) {
        EXPECT_EQ(BookmarksFileChoice::check(coded), Verdict::Usable);
    }

    EXPECT_EQ(BookmarksFileChoice::check(dir.filePath(QStringLiteral("missing"))), Verdict::NotBookmarksFile);
    EXPECT_EQ(BookmarksFileChoice::check(dir.path()), Verdict::NotBookmarksFile);
}

TEST(BookmarksFileChoice, RefusesAPathWithALineBreakBeforeLookingAtTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : { "Book\nmarks", "Book\rmarks", "Bookmarks\r\n" }) {
        const QString path = make(dir, QString::fromUtf8(name), "1\n");
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(BookmarksFileChoice::check(path), Verdict::NameHasLineBreak);
    }
    const QString folder = dir.filePath(QStringLiteral("a\nb"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(
        BookmarksFileChoice::check(make(dir, QStringLiteral("a\nb/Bookmarks"), "1\n")), Verdict::NameHasLineBreak);
}

} // namespace
