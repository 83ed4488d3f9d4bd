/*
 * Checks DragOutSession, which waits from begin() for one answer naming the folder a drag was
 * dropped into. An answer can be a direct-save URI, a drop-extract path or URL, or the marker file
 * copied into a folder. The first usable answer ends the wait. dropped(false, ...), letting the
 * injected clock run on after a drop, or close() also end it, with no answer. folderOfDirectSave
 * and folderOfDropExtract turn answer text into a local folder or nothing. A marker copy counts
 * only if it is an empty regular file with the exact name, changed after begin() and owned by the
 * running user. deleteMarkerCopy removes only the entry it inspected, seen through a
 * DragOutFileSystem the test can replace.
 */
#include "platform/DragMarker.h"
#include "platform/DragOutSession.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using platform::DragOutFileSystem;
using platform::DragOutSession;
using Answer = DragOutSession::Answer;

namespace {

// The clock counts nanoseconds, so this is one second on its scale.
constexpr qint64 Second = 1000000000;

// The real file system, and a clock the test moves: a drag can be made to begin after a file changed.
class DragOutSessionTest : public testing::Test
{
protected:
    // The clock lambda reads `now` at each call, so a test changes what the session sees by
    // assigning `now`; "thishost" is the name that file URIs may carry as their host.
    DragOutSessionTest()
        : session(
            DragOutFileSystem::real(), [this] { return now; }, QStringLiteral("thishost"))
    { }

    QString folder(const QString &name)
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir dir;
    // Starts at the real clock's time so that, compared with the change times of files written
    // during the test, the fake drag start lands where each case puts it.
    qint64 now = DragOutSession::coarseClock()();
    DragOutSession session;
};

} // namespace

TEST_F(DragOutSessionTest, TheFirstUsableAnswerWinsAndOnlyWhileTheDragIsOpen)
{
    const QString downloads = folder(QStringLiteral("Downloads"));
    const QString desktop = folder(QStringLiteral("Desktop"));
    // The marker's URI inside Downloads; dropping the file name leaves Downloads as the folder.
    const QByteArray saveToDownloads = QUrl::fromLocalFile(downloads + QStringLiteral("/drag__tq.txt")).toEncoded();
    using Step = std::function<bool(DragOutSession &)>;
    const Step direct = [&](DragOutSession &s) { return s.answerDirectSave(saveToDownloads); };
    const Step extract = [&](DragOutSession &s) { return s.answerDropExtract(desktop); };
    // Neither a remote URL nor a folder that does not exist is usable, and each leaves the wait
    // open for a later answer.
    const Step unusable = [&](DragOutSession &s) { return s.answerDropExtract(QStringLiteral("smb://server/share")); };
    const Step missing = [&](DragOutSession &s) { return s.answerDropExtract(dir.filePath(QStringLiteral("gone"))); };
    const Step drop = [](DragOutSession &s) {
        s.dropped(true, 500);
        return true;
    };
    const Step nothingTookIt = [](DragOutSession &s) {
        s.dropped(false, 500);
        return true;
    };
    // After a drop, moving the clock a second on makes the session stop waiting.
    const Step waitOut = [this](DragOutSession &) {
        now += Second;
        return true;
    };
    const Step close = [](DragOutSession &s) {
        s.close();
        return true;
    };
    struct Case
    {
        const char *name;
        bool begin;
        // Action steps such as drop, waitOut and close always return true; only the answer steps
        // test acceptance.
        std::vector<std::pair<Step, bool>> steps; // each answer with whether it is taken
        Answer answer;
        QString folder;
    };
    const std::vector<Case> cases {
        { "direct save during the drag", true, { { direct, true } }, Answer::DirectSave, downloads },
        { "drop extract after the drop", true, { { drop, true }, { extract, true } }, Answer::DropExtract, desktop },
        { "a second answer is refused", true, { { direct, true }, { extract, false } }, Answer::DirectSave, downloads },
        { "the other order", true, { { extract, true }, { direct, false } }, Answer::DropExtract, desktop },
        { "unusable answers do not end the wait", true, { { unusable, false }, { missing, false }, { extract, true } },
            Answer::DropExtract, desktop },
        { "before the drag began", false, { { direct, false } }, Answer::None, QString() },
        { "nothing took the drop", true, { { nothingTookIt, true }, { direct, false } }, Answer::None, QString() },
        { "the wait ran out", true, { { drop, true }, { waitOut, true }, { direct, false } }, Answer::None, QString() },
        { "closed", true, { { close, true }, { extract, false } }, Answer::None, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case; URIs from QUrl::fromLocalFile carry no host, so no host name
        // is passed.
        DragOutSession s(DragOutFileSystem::real(), [this] { return now; });
        if (c.begin)
            s.begin();
        // A step's result is whether the session took that answer.
        for (const auto &[step, taken] : c.steps)
            EXPECT_EQ(step(s), taken);
        EXPECT_EQ(s.answer(), c.answer);
        EXPECT_EQ(s.folder(), c.folder);
        // The wait never stays open once an answer has been taken.
        EXPECT_FALSE(s.isOpen() && s.answer() != Answer::None);
    }
}

TEST(DragOutSession, DirectSaveUrisNameALocalFolder)
{
    struct Case
    {
        QByteArray uri;
        std::optional<QString> folder;
    };
    // Percent escapes are decoded, and the host may be empty, localhost or the given name in any
    // letter case. Trailing NUL bytes are ignored, but %00 inside a name is refused. Other hosts
    // and schemes, bare paths, "..", empty segments, a missing file name, a query, a fragment and
    // empty input are all refused.
    const Case cases[] = {
        { "file:///home/u/Drop%20H%C3%A4r/drag__tq.txt", QStringLiteral("/home/u/Drop H\u00e4r") },
        { "file://localhost/tmp/x/drag__tq.txt", QStringLiteral("/tmp/x") },
        { "file://thishost/tmp/x/drag__tq.txt", QStringLiteral("/tmp/x") },
        { "file://THISHOST/tmp/x/drag__tq.txt", QStringLiteral("/tmp/x") },
        { "file:///drag__tq.txt", QStringLiteral("/") },
        { QByteArray("file:///tmp/x/drag__tq.txt\0", 28), QStringLiteral("/tmp/x") },
        { "file://otherhost/tmp/x/drag__tq.txt", std::nullopt },
        { "sftp://thishost/tmp/x/drag__tq.txt", std::nullopt },
        { "/tmp/x/drag__tq.txt", std::nullopt },
        { "file:///tmp/x/../etc/drag__tq.txt", std::nullopt },
        { "file:///tmp/x/%2E%2E/drag__tq.txt", std::nullopt },
        { "file:///tmp//x/drag__tq.txt", std::nullopt },
        { "file:///tmp/x/", std::nullopt },
        { "file:///", std::nullopt },
        { "file:///tmp/x/a%00b", std::nullopt },
        { "file:///tmp/x/drag__tq.txt?q=1", std::nullopt },
        { "file:///tmp/x/drag__tq.txt#f", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DragOutSession::folderOfDirectSave(c.uri, QStringLiteral("thishost")), c.folder) << c.uri.constData();
}

TEST(DragOutSession, DropExtractAnswersArePathsOrLocalUrls)
{
    struct Case
    {
        QString text;
        std::optional<QString> folder;
    };
    // A trailing slash is dropped except on "/", and file URLs are decoded with or without
    // escapes. Relative paths, remote or foreign URLs and ".." are refused, whether plain or
    // percent-encoded.
    const Case cases[] = {
        { QStringLiteral("/home/u/Downloads"), QStringLiteral("/home/u/Downloads") },
        { QStringLiteral("/home/u/Downloads/"), QStringLiteral("/home/u/Downloads") },
        { QStringLiteral("/"), QStringLiteral("/") },
        { QStringLiteral("file:///home/u/Dir%20x"), QStringLiteral("/home/u/Dir x") },
        { QStringLiteral("file:///home/u/Dir x"), QStringLiteral("/home/u/Dir x") },
        { QStringLiteral("file://localhost/home/u"), QStringLiteral("/home/u") },
        { QStringLiteral("file://otherhost/home/u"), std::nullopt },
        { QStringLiteral("smb://server/share"), std::nullopt },
        { QStringLiteral("home/u"), std::nullopt },
        { QStringLiteral("/home/u/../../etc"), std::nullopt },
        { QStringLiteral("file:///home/u/%2E%2E/v"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DragOutSession::folderOfDropExtract(c.text), c.folder) << c.text.toStdString();
}

namespace {

// The real file system, run by someone else: every file is another user's.
class AnotherUsersFileSystem : public DragOutFileSystem
{
public:
    Entry entry(const QString &path) const override { return real().entry(path); }
    bool isFolder(const QString &path) const override { return real().isFolder(path); }
    bool remove(const QString &path, const Entry &expected) override { return real().remove(path, expected); }
    // Every call goes to the real file system, but the reported user id is one more than the
    // running user's, so no file there belongs to it.
    uint user() const override { return real().user() + 1; }
};

// The real file system, where someone puts another file in the copy's place right after the cleanup
// looked at it.
class SwappingFileSystem : public DragOutFileSystem
{
public:
    Entry entry(const QString &path) const override
    {
        // The entry is recorded before the swap, so the caller holds a description of a file that
        // is no longer at that path.
        const Entry seen = real().entry(path);
        if (swapOnLook) {
            // An empty file is written beside the original and then renamed over it, replacing the
            // entry at the path in one step.
            QFile(path + QStringLiteral(".new")).open(QIODevice::WriteOnly);
            ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData());
        }
        return seen;
    }
    bool isFolder(const QString &path) const override { return real().isFolder(path); }
    bool remove(const QString &path, const Entry &expected) override { return real().remove(path, expected); }
    uint user() const override { return real().user(); }
    bool swapOnLook = false;
};

} // namespace

// The marker copy answers only when it is what a drop makes, and the cleanup deletes only that copy.
TEST_F(DragOutSessionTest, OnlyTheCopyTheDropMadeAnswersAndIsDeleted)
{
    const QString name = platform::DragMarker::fileName();
    using Make = std::function<void(const QString &folder)>;
    const Make emptyFile = [&](const QString &f) { writeFile(f + QLatin1Char('/') + name); };
    struct Case
    {
        const char *name;
        bool madeBeforeTheDrag;
        Make make;
        bool answers;
        // Done between the answer and the cleanup.
        Make meanwhile;
        bool deleted;
        // Only the letter-case case names a different entry from the one the session is asked
        // about.
        QString entryName = platform::DragMarker::fileName();
    };
    const std::vector<Case> cases {
        { "the drop's copy", false, emptyFile, true, nullptr, true },
        { "a user's own file from before the drag", true, emptyFile, false, nullptr, false },
        { "a file with content", false, [&](const QString &f) { writeFile(f + QLatin1Char('/') + name, "mine"); },
            false, nullptr, false },
        { "a link to a fresh empty file", false,
            [&](const QString &f) {
                writeFile(f + QStringLiteral("/target"));
                ASSERT_TRUE(QFile::link(f + QStringLiteral("/target"), f + QLatin1Char('/') + name));
            },
            false, nullptr, false },
        { "a folder of that name", false, [&](const QString &f) { QDir().mkpath(f + QLatin1Char('/') + name); }, false,
            nullptr, false },
        { "a pipe of that name", false,
            [&](const QString &f) {
                ASSERT_EQ(mkfifo(QFile::encodeName(f + QLatin1Char('/') + name).constData(), 0600), 0);
            },
            false, nullptr, false },
        { "another letter case", false, [&](const QString &f) { writeFile(f + QStringLiteral("/DRAG__TQ.TXT")); },
            false, nullptr, false, QStringLiteral("DRAG__TQ.TXT") },
        { "the copy filled before the cleanup", false, emptyFile, true,
            [&](const QString &f) { writeFile(f + QLatin1Char('/') + name, "now mine"); }, false },
        { "the copy swapped for a link before the cleanup", false, emptyFile, true,
            [&](const QString &f) {
                writeFile(f + QStringLiteral("/target"));
                ASSERT_TRUE(QFile::remove(f + QLatin1Char('/') + name));
                ASSERT_TRUE(QFile::link(f + QStringLiteral("/target"), f + QLatin1Char('/') + name));
            },
            false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works in its own folder, so files and links from earlier cases cannot answer
        // or be deleted.
        const QString f = folder(QStringLiteral("case%1").arg(++n));
        c.make(f);
        // A drag that began after the file was made: the clock runs ahead of the file's change time.
        now = DragOutSession::coarseClock()() + (c.madeBeforeTheDrag ? Second : -Second);
        // The shared session is begun again for every case, with the clock set just before.
        session.begin();
        const QString path = f + QLatin1Char('/') + c.entryName;
        EXPECT_EQ(session.answerMarkerCopy(path), c.answers);
        if (c.answers) {
            EXPECT_EQ(session.folder(), f);
            EXPECT_EQ(session.markerCopy(), path);
        }
        if (c.meanwhile)
            c.meanwhile(f);
        // Deletion must be refused whenever the entry at the path is no longer the file that
        // answered, either refilled or replaced by a link.
        EXPECT_EQ(session.deleteMarkerCopy(path), c.deleted);
        const QFileInfo after(path);
        // exists() follows links, so isSymLink() is also checked to be sure no dangling link is
        // left behind.
        EXPECT_EQ(!after.exists() && !after.isSymLink(), c.deleted);
        // Only the link cases make a target, and it must still be an untouched regular file.
        if (QFileInfo::exists(f + QStringLiteral("/target"))) {
            EXPECT_TRUE(QFileInfo(f + QStringLiteral("/target")).isFile()) << "a link's target is never touched";
        }
    }
}

TEST_F(DragOutSessionTest, TheCleanupDeletesNothingElse)
{
    const QString name = platform::DragMarker::fileName();
    const QString downloads = folder(QStringLiteral("Downloads"));
    const QString desktop = folder(QStringLiteral("Desktop"));
    // Moving the drag start a second back makes the files written next count as made during the
    // drag.
    now -= Second;
    session.begin();
    writeFile(downloads + QLatin1Char('/') + name);
    writeFile(desktop + QLatin1Char('/') + name);
    ASSERT_TRUE(session.answerMarkerCopy(downloads + QLatin1Char('/') + name));

    // Another folder's file of that name, or the copy named by a detour, is not the copy.
    EXPECT_FALSE(session.deleteMarkerCopy(desktop + QLatin1Char('/') + name));
    // The Desktop file has the same name and is fresh, yet it is not the copy that answered.
    EXPECT_TRUE(QFileInfo::exists(desktop + QLatin1Char('/') + name));
    // A path reaching the copy by way of ../Downloads/ is still taken as the copy, and deletes it.
    EXPECT_TRUE(session.deleteMarkerCopy(downloads + QStringLiteral("/../Downloads/") + name));
    EXPECT_FALSE(QFileInfo::exists(downloads + QLatin1Char('/') + name));
    // With the copy gone, a second cleanup has nothing to remove and reports false.
    EXPECT_FALSE(session.deleteMarkerCopy(downloads + QLatin1Char('/') + name));

    // A drop answered without a copy made none: a fresh file of that name in its folder stays.
    DragOutSession direct(DragOutFileSystem::real(), [this] { return now; });
    direct.begin();
    writeFile(downloads + QLatin1Char('/') + name);
    ASSERT_TRUE(direct.answerDirectSave(QUrl::fromLocalFile(downloads + QLatin1Char('/') + name).toEncoded()));
    // A direct-save answer made no copy, so a fresh marker-named file in that folder is never
    // deleted.
    EXPECT_FALSE(direct.deleteMarkerCopy(downloads + QLatin1Char('/') + name));
    EXPECT_TRUE(QFileInfo::exists(downloads + QLatin1Char('/') + name));

    // The file the cleanup looked at is the only one it removes.
    SwappingFileSystem swapping;
    DragOutSession raced(swapping, [this] { return now; });
    raced.begin();
    writeFile(downloads + QLatin1Char('/') + name);
    ASSERT_TRUE(raced.answerMarkerCopy(downloads + QLatin1Char('/') + name));
    // The swap is switched on only after the answer, so it is the cleanup's look that triggers it.
    swapping.swapOnLook = true;
    EXPECT_FALSE(raced.deleteMarkerCopy(downloads + QLatin1Char('/') + name));
    // The file now at the path is the swapped-in one, and it stays.
    EXPECT_TRUE(QFileInfo::exists(downloads + QLatin1Char('/') + name));

    // Another user's file is never ours to delete.
    AnotherUsersFileSystem others;
    DragOutSession shared(others, [this] { return now; });
    shared.begin();
    // The Desktop file is fresh and correctly named; the only thing wrong is its owner, and that
    // alone is enough to refuse it.
    EXPECT_FALSE(shared.answerMarkerCopy(desktop + QLatin1Char('/') + name));
    EXPECT_TRUE(QFileInfo::exists(desktop + QLatin1Char('/') + name));
}
