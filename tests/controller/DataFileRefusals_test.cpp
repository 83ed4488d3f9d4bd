/*
 * Runs each reader of the program's data files against three things in place of a file of its
 * format: a named pipe, a symbolic link to /dev/zero, and a sparse file one byte over that
 * format's size bound. The readers table pairs each reader with its bound and a lambda that calls
 * it, checks that what the reader returns or was handed is empty or untouched, and hands back the
 * problem sentence. The single test makes the three paths for each reader in a fresh temporary
 * folder and compares every sentence against one shared pattern.
 */
#include "connect/BookmarksFile.h"
#include "controller/SettingsFile.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "support/StderrCapture.h"
#include "update/UpdateServer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Each file the program reads, with something in its place that is not a file of its format: a pipe (which
// would block the reader for good), a link to /dev/zero (which never ends), a file larger than its format's
// bound. Each reader refuses it at once, says why, and the writers that read first leave it alone.
namespace {

struct Reader
{
    const char *name;
    // Largest size in bytes the reader accepts; the oversized case is made one byte past it, and
    // the expected sentence quotes this number.
    qint64 bound;
    // Reads the file at path; the sentence saying why it was not read, empty when it was.
    std::function<QString(const QString &path)> problem;
};

const Reader readers[] = {
    { "settings", SettingsFile::MaxSize,
        [](const QString &path) {
            // A value set beforehand must still be there after the refused read, so a refused file
            // leaves the settings as they were.
            StoredSettings settings;
            settings.prefs_EnableRestore = QStringLiteral("kept");
            QString problem;
            EXPECT_FALSE(SettingsFile::read(path, settings, &problem));
            EXPECT_EQ(settings.prefs_EnableRestore, QStringLiteral("kept"));
            return problem;
        } },
    { "bookmarks file", BookmarksFile::MaxSize,
        [](const QString &path) {
            // A refused full read reports Unreadable with no records at all, not a partial list.
            const BookmarksFile::Bookmarks bookmarks = BookmarksFile::read(path);
            EXPECT_EQ(bookmarks.reading, BookmarksFile::Reading::Unreadable);
            EXPECT_TRUE(bookmarks.records.isEmpty());
            return bookmarks.problem;
        } },
    { "bookmarks file, as the menu reads its first bookmarks", BookmarksFile::MaxSize,
        [](const QString &path) {
            // Reading only the first records, with a limit of 1000, must refuse the file in the
            // same way as the full read above.
            const BookmarksFile::Bookmarks bookmarks = BookmarksFile::readFirst(path, 1000);
            EXPECT_EQ(bookmarks.reading, BookmarksFile::Reading::Unreadable);
            EXPECT_TRUE(bookmarks.records.isEmpty());
            return bookmarks.problem;
        } },
    { "bookmarks file, as the connect window appends", BookmarksFile::MaxSize,
        [](const QString &path) {
            // Text filled in beforehand with a count of 1 and one record line; the refused read
            // must return Unreadable and leave those records as given.
            BookmarksFile::Text text { 1, "kept\n" };
            QString problem;
            EXPECT_EQ(BookmarksFile::readText(path, text, &problem), BookmarksFile::Reading::Unreadable);
            EXPECT_EQ(text.records, QByteArray("kept\n"));
            return problem;
        } },
    { "backups definition", BackupsDefinitionFile::MaxSize,
        [](const QString &path) {
            QString problem;
            EXPECT_TRUE(BackupsDefinitionFile::read(path, &problem).isEmpty());
            // Never rewritten: the records in it would be lost.
            const platform::WriteResult written
                = BackupsDefinitionFile::append(path, { "x", "x", "x", "x", "x", "x", "x" });
            // The append must refuse because its first read failed, and its reason must say so;
            // the loop below then checks that the file kept its kind and size.
            EXPECT_FALSE(written);
            EXPECT_TRUE(written.why().startsWith(QStringLiteral("it could not be read first (")))
                << written.why().toStdString();
            return problem;
        } },
    { "update server", UpdateServer::MaxSize,
        [](const QString &path) {
            // This reader reports only on stderr, so the message is captured and its fixed
            // 15-character prefix and its tail are cut off, leaving the same sentence the other
            // readers return.
            StderrCapture stderrText;
            EXPECT_EQ(UpdateServer::fromFile(path), UpdateServer::builtIn());
            const QString text = stderrText.text();
            const QString tail = QStringLiteral(" The built-in update server is used.\n");
            EXPECT_TRUE(text.startsWith(QStringLiteral("Tarvel Quenby: ")) && text.endsWith(tail))
                << text.toStdString();
            return text.mid(15).chopped(tail.size());
        } },
};

} // namespace

TEST(DataFileRefusals, APipeADeviceOrAnOversizedFileIsRefusedAtOnceAndSaysWhy)
{
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.name);
        // A fresh folder for each reader, so every reader meets a new pipe, link and large file.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString zero = dir.filePath(QStringLiteral("zero"));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
        const QString large = dir.filePath(QStringLiteral("large"));
        {
            QFile file(large);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(reader.bound + 1)); // sparse: no room taken
        }
        // Example: with a bound of 100 the large file holds 101 bytes and its sentence ends "it is
        // larger than 100 bytes".
        const struct
        {
            QString path;
            QString why;
        } cases[] = {
            { fifo, QStringLiteral("it is not a regular file") },
            { zero, QStringLiteral("it is not a regular file") },
            { large, QStringLiteral("it is larger than %1 bytes").arg(reader.bound) },
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.path.toStdString());
            // Every reader must give exactly this sentence, with the path in curly quotes, so the
            // wording is the same across all formats.
            EXPECT_EQ(
                reader.problem(c.path), QStringLiteral("The file \u201c%1\u201d was not read: %2.").arg(c.path, c.why));
        }
        // After all the reads, and the backups append, each path is still what it was: the pipe is
        // not a regular file, the link is still a link, and the large file keeps its full size.
        EXPECT_FALSE(QFileInfo(fifo).isFile());
        EXPECT_TRUE(QFileInfo(zero).isSymLink());
        EXPECT_EQ(QFileInfo(large).size(), reader.bound + 1);
    }
}
