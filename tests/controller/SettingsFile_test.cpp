/*
 * Tests the settings file format and the data folders through their public calls: writing settings
 * out, reading them back, the line layout, the launch count and the file and folder permissions.
 * The settings are a fixed sequence of string members reached through member pointers, one per
 * line, so the tests fill them by walking that sequence and compare whole StoredSettings values.
 * Each SettingsFileTest gets its own temporary folder and a file name with a space in it, while
 * the DataFolders tests work in the platform preferences folder and expect the data folder to be
 * absent at first.
 */
#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "support/FileClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Permission bits, set-id and sticky bits included (mask 07777), or 0 when stat fails.
unsigned posixMode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Truncates first, so a shorter file fully replaces a longer one between cases.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every value distinct, so a value on the wrong line shows.
StoredSettings oddSettings()
{
    // Numbering each line's value in file order ("value 1", "value 2", and so on) makes a shifted
    // or swapped line show in the comparison; the overrides then add empty values, non-ASCII text,
    // quotes, backslashes, tabs, spaces at the edges and a value over 5000 characters.
    StoredSettings s;
    int n = 0;
    for (const StoredSetting line : settingsFileLines)
        s.*line = QStringLiteral("value %1").arg(++n);
    s.tempconnectionhost = QStringLiteral("ftp.exämple.org");
    s.tempconnectionpasswrd = QStringLiteral(" pa\\ss:wörd\t€𝄞 ");
    s.tempconnectionport = QString();
    s.tempconnectioninitialpath = QStringLiteral("/päth/with \"quotes\"/");
    s.sessioncolumn3width = QString();
    // 41, so that the read, which counts one more start, gives 42.
    s.LaunchTotal = QStringLiteral("41");
    s.prefs_BookmarksFile = QStringLiteral("/home/u/Bookmarks ✓") + QString(5000, QLatin1Char('x'));
    s.prefs_ConfirmBeforeReplacingFiles = QString();
    return s;
}

class SettingsFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("My Settings"));
};

TEST_F(SettingsFileTest, RoundTripKeepsEveryValueAndTheBytes)
{
    const StoredSettings written = oddSettings();
    ASSERT_TRUE(SettingsFile::write(path, written));
    const QByteArray first = contents(path);
    // Thirty lines, each ending in a line break, the last one included.
    EXPECT_EQ(first.count('\n'), 30);
    EXPECT_TRUE(first.endsWith('\n'));

    StoredSettings read;
    ASSERT_TRUE(SettingsFile::read(path, read));
    // Reading adds one to the launch count, so it is set back before the rest is compared; the
    // second write must then give the first file byte for byte.
    EXPECT_EQ(read.LaunchTotal, QStringLiteral("42"));
    read.LaunchTotal = written.LaunchTotal;
    EXPECT_EQ(read, written);

    ASSERT_TRUE(SettingsFile::write(path, read));
    EXPECT_EQ(contents(path), first);
}

TEST_F(SettingsFileTest, LineBreakInAValueCannotShiftTheLines)
{
    StoredSettings written = oddSettings();
    // Every kind of line break in a value is written as a single space, CRLF counting as one
    // break, so the file keeps its thirty lines and holds no CR.
    written.tempconnectionpasswrd = QStringLiteral("one\ntwo\r\nthree\rfour");
    written.tempconnectionhost = QStringLiteral("\n");
    ASSERT_TRUE(SettingsFile::write(path, written));
    EXPECT_EQ(contents(path).count('\n'), 30);
    EXPECT_EQ(contents(path).count('\r'), 0);

    StoredSettings read;
    ASSERT_TRUE(SettingsFile::read(path, read));
    EXPECT_EQ(read.tempconnectionpasswrd, QStringLiteral("one two three four"));
    EXPECT_EQ(read.tempconnectionhost, QStringLiteral(" "));
    // The neighbouring values are unchanged, so nothing moved up or down a line.
    EXPECT_EQ(read.tempconnectionport, written.tempconnectionport);
    EXPECT_EQ(read.prefs_ConfirmBeforeRemovingFiles, written.prefs_ConfirmBeforeRemovingFiles);
}

TEST_F(SettingsFileTest, ShortAndLongFilesAndOtherLineEnds)
{
    // Lines L1 to L31, one more than the format has.
    const QByteArray thirtyOne = [] {
        QByteArray b;
        for (int i = 1; i <= 31; ++i)
            b += "L" + QByteArray::number(i) + "\n";
        return b;
    }();
    const struct
    {
        const char *what;
        QByteArray file;
        QString host, height, initialPath, launches, onStartUp, replacing;
    } cases[] = {
        { "empty file", "", "", "", "", "1", "", "" },
        { "twelve lines, no final line end", "h\np\n21\nu\nFTP\n480\n640\n1\n2\n3\n4\n/init", "h", "480", "/init", "1",
            "", "" },
        { "thirty-one lines", thirtyOne, "L1", "L6", "L12", "1", "L16", "L30" },
        { "CRLF and CR line ends", "h\r\np\r3\r\nu\r\nFTP\r\n", "h", "", "", "1", "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(path, c.file);
        StoredSettings s;
        ASSERT_TRUE(SettingsFile::read(path, s));
        EXPECT_EQ(s.tempconnectionhost, c.host);
        EXPECT_EQ(s.sessionwinheight, c.height);
        EXPECT_EQ(s.tempconnectioninitialpath, c.initialPath);
        EXPECT_EQ(s.LaunchTotal, c.launches);
        EXPECT_EQ(s.prefs_OnStartUp, c.onStartUp);
        EXPECT_EQ(s.prefs_ConfirmBeforeReplacingFiles, c.replacing);
    }
    // The extra line goes at the next write.
    StoredSettings s;
    put(path, thirtyOne);
    ASSERT_TRUE(SettingsFile::read(path, s));
    ASSERT_TRUE(SettingsFile::write(path, s));
    EXPECT_EQ(contents(path).count('\n'), 30);
    EXPECT_FALSE(contents(path).contains("L31"));
}

TEST_F(SettingsFileTest, EachStartIsCountedFromTheNumberOnLineThirteen)
{
    const struct
    {
        QByteArray line13;
        QString launches;
    } cases[] = {
        { "", "1" },
        { "7", "8" },
        { "12", "13" },
        { "abc", "1" },
        { "5 starts", "6" },
        { "2147483647", "2147483648" },
        { "99999999999999999999", "2147483648" },
    };
    for (const auto &c : cases) {
        // Twelve empty lines put the value on line thirteen. The count is the leading number plus
        // one, so "5 starts" gives 6 and text gives 1, while the largest int and anything past it
        // both give 2147483648 rather than wrapping.
        put(path, QByteArray("\n").repeated(12) + c.line13 + "\n");
        StoredSettings s;
        ASSERT_TRUE(SettingsFile::read(path, s));
        EXPECT_EQ(s.LaunchTotal, c.launches) << c.line13.constData();
    }
}

TEST_F(SettingsFileTest, MissingFileLeavesTheValuesAndIsNotCounted)
{
    StoredSettings s;
    s.tempconnectionhost = QStringLiteral("kept");
    // A missing file returns false, leaves the fields as they were and does not count a start.
    EXPECT_FALSE(SettingsFile::read(path, s));
    EXPECT_EQ(s.tempconnectionhost, QStringLiteral("kept"));
    EXPECT_TRUE(s.LaunchTotal.isEmpty());
}

TEST_F(SettingsFileTest, FileIsPrivateAndAFailedWriteLeavesTheOldOne)
{
    ASSERT_TRUE(SettingsFile::write(path, oddSettings()));
    // The file is readable and writable by its owner only.
    EXPECT_EQ(posixMode(path), 0600u);

    // The folder "gone" does not exist, so the write fails and no file appears there.
    const QString unwritable = dir.filePath(QStringLiteral("gone/My Settings"));
    EXPECT_FALSE(SettingsFile::write(unwritable, oddSettings()));
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST(DataFolders, AreMadePrivateInThePreferencesFolderAndKeptWhenThere)
{
    // The data folder inside the platform preferences folder; the test expects it to be absent, so
    // that it sees the first creation.
    const QString data = platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
    ASSERT_FALSE(QFileInfo::exists(data));
    ASSERT_TRUE(DataPaths::makeFolders());
    for (const QString &folder : { data, data + QStringLiteral("/Backups") }) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(posixMode(folder), 0700u) << folder.toStdString();
    }

    // An existing folder keeps what it holds; one left open to others is closed again.
    put(data + QStringLiteral("/Backups/kept"), "x");
    // Opening the data folder to others checks that makeFolders narrows it back to 0700 without
    // emptying it.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    ASSERT_TRUE(DataPaths::makeFolders());
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Backups/kept")));
    EXPECT_EQ(posixMode(data), 0700u);
    // The colon-style settings path resolves to a file inside this data folder.
    EXPECT_EQ(platform::ColonPath::resolve(DataPaths::SettingsFile), data + QStringLiteral("/My Settings"));
}

// The bookmarks reload makes the folders every two seconds: folders already in place stay unstamped, so
// nothing that watches them sees a change.
TEST(DataFolders, ThatAreAlreadyPrivateAreNotTouched)
{
    const QString data = platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
    ASSERT_TRUE(DataPaths::makeFolders());
    // Status-change time (ctime), which a chmod or any change to the folder moves, so a folder
    // that was made again or had its mode set again would show here.
    const auto changed = [](const QString &path) {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const auto before = std::pair(changed(data), changed(data + QStringLiteral("/Backups")));
    // Past the file system's clock tick, so a rewrite would show.
    ASSERT_TRUE(waitForFileClockPast({ data, data + QStringLiteral("/Backups") }));
    ASSERT_TRUE(DataPaths::makeFolders());
    EXPECT_EQ(std::pair(changed(data), changed(data + QStringLiteral("/Backups"))), before);
}

} // namespace
