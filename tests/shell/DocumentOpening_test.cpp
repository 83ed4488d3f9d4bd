/*
 * Checks how DocumentOpening::recognise sorts a path into a Kind, and also checks the two body
 * checkers and DesktopLinkFile::read on their own. A file's type and creator codes decide when it
 * has them; without codes, the extension and a well-formed body decide. The fixture writes each
 * sample into a temporary directory and stamps codes through platform::FileCodes when a type is
 * given. FileTypes::Initialize runs once for the suite before any case. Inputs that cannot be read
 * (missing files, directories, pipes, oversized files) come back as the damaged kind for their
 * extension, with the reason text filled in.
 */
#include "platform/FileCodes.h"
#include "session/DesktopLinkFile.h"
#include "shell/DocumentOpening.h"
#include "shell/FileTypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using DocumentOpening::Kind;

namespace {

// Six newline-ended lines in the order read() maps them: host, user name, password, port, initial
// path and connection type.
const QByteArray GoodLink = "ftp.example.org\nann\nsecret\n21\n/pub\nSFTP\n";
// A count of 1 followed by one seven-line record: name, host, user, password, port, type and path.
// The path line here is empty, which the well-formedness cases below accept.
const QByteArray GoodBookmarks = "1\nHome\nftp.example.org\nann\nsecret\n21\nFTP\n\n";

class DocumentOpeningTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { FileTypes::Initialize(); }

    // Writes body to name inside the temporary directory, truncating any earlier file of that
    // name, and sets codes only when type is non-null. EXPECT rather than ASSERT keeps a failed
    // write from aborting the caller, so the path is returned either way.
    QString file(const QString &name, const QByteArray &body, const char *type = nullptr, const char *creator = nullptr)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
        f.close();
        if (type) {
            EXPECT_TRUE(platform::FileCodes::setCodes(path, QLatin1String(type), QLatin1String(creator)));
        }
        return path;
    }

    // QTemporaryDir removes itself with its contents when the fixture is destroyed, so each test
    // starts from an empty directory.
    QTemporaryDir dir;
};

TEST_F(DocumentOpeningTest, RecognisesByCodesAndWithoutCodesByExtensionAndBody)
{
    // A null type means the file is written without codes, so only its extension and body can
    // decide.
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *type;
        const char *creator;
        Kind kind;
    };
    // Codes are compared without regard to letter case (kvbm/KVR0 still match). A right type with
    // a wrong creator, or a wrong type, gives Other, and codes override a mismatched extension.
    // Without codes, only the last extension counts: host.lnkx.txt is Other. A body of the other
    // kind under an extension is still damaged.
    const Case cases[] = {
        // The codes decide, whatever the name or the body.
        { "Saved.kvb", GoodBookmarks, "KvBm", "kVr0", Kind::BookmarksFile },
        { "no extension", "junk", "kvbm", "KVR0", Kind::BookmarksFile },
        { "host.lnkx", GoodLink, "L!nK", "kVr0", Kind::DesktopLink },
        { "host.kvb", "junk", "l!nk", "kvr0", Kind::DesktopLink },
        { "host.lnkx", GoodLink, "TEXT", "R*ch", Kind::Other },
        { "host.lnkx", GoodLink, "L!nK", "????", Kind::Other },
        // No codes: the extension, letter case aside, and a well-formed body.
        { "host.lnkx", GoodLink, nullptr, nullptr, Kind::DesktopLink },
        { "HOST.LNKX", GoodLink, nullptr, nullptr, Kind::DesktopLink },
        { "Saved.kvb", GoodBookmarks, nullptr, nullptr, Kind::BookmarksFile },
        { "host.lnkx", "not a link", nullptr, nullptr, Kind::DamagedDesktopLink },
        { "Saved.kvb", "not bookmarks", nullptr, nullptr, Kind::DamagedBookmarksFile },
        { "host.lnkx", GoodBookmarks, nullptr, nullptr, Kind::DamagedDesktopLink },
        { "notes.txt", GoodLink, nullptr, nullptr, Kind::Other },
        { "host.lnkx.txt", GoodLink, nullptr, nullptr, Kind::Other },
    };
    for (const Case &c : cases) {
        // Several cases share a file name, so the trace adds the type code to tell failures apart.
        SCOPED_TRACE(c.name + std::string(" ") + (c.type ? c.type : "no codes"));
        const QString path = file(QString::fromUtf8(c.name), c.body, c.type, c.creator);
        EXPECT_EQ(DocumentOpening::recognise(path), c.kind);
        // Removed after each case because later cases reuse the same names, so a case without
        // codes never meets codes set on an earlier file of that name.
        QFile::remove(path);
    }
}

TEST_F(DocumentOpeningTest, WhatCannotBeReadIsNeverTakenForADocument)
{
    QString why;
    // A missing file still gets the damaged verdict of its extension, and the reason quotes the
    // full path.
    EXPECT_EQ(DocumentOpening::recognise(dir.filePath(QStringLiteral("missing.lnkx")), &why), Kind::DamagedDesktopLink);
    EXPECT_EQ(why, QStringLiteral("The file \u201c%1\u201d does not exist.").arg(dir.filePath("missing.lnkx")));
    // Without one of the two document extensions, even a missing file is simply Other.
    EXPECT_EQ(DocumentOpening::recognise(dir.filePath(QStringLiteral("missing.txt"))), Kind::Other);
    QDir(dir.path()).mkdir(QStringLiteral("folder.kvb"));
    // A directory named like a bookmarks file is refused before any read, as damaged, with its own
    // reason.
    EXPECT_EQ(DocumentOpening::recognise(dir.filePath(QStringLiteral("folder.kvb")), &why), Kind::DamagedBookmarksFile);
    EXPECT_EQ(why,
        QStringLiteral("The file \u201c%1\u201d was not read: it is not a regular file.")
            .arg(dir.filePath("folder.kvb")));

    // A pipe named like a link would never end: it is not read.
    const QString pipe = dir.filePath(QStringLiteral("pipe.lnkx"));
    // ASSERT, because without the pipe the checks below would only test an ordinary missing file.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(DocumentOpening::recognise(pipe), Kind::DamagedDesktopLink);
    // Cleared so the next expectation proves read() itself wrote the reason, not the earlier
    // recognise call.
    why.clear();
    EXPECT_FALSE(DesktopLinkFile::read(pipe, &why).has_value());
    EXPECT_EQ(why, QStringLiteral("The file \u201c%1\u201d was not read: it is not a regular file.").arg(pipe));

    // A link larger than any link file is not read, with or without its codes.
    const QByteArray huge = GoodLink + QByteArray(100 * 1024, 'x');
    // 102400 bytes of padding after the 40 bytes of GoodLink puts the file far over the 65536-byte
    // limit quoted in the reason.
    const QString tooLarge = QStringLiteral("The file \u201c%1\u201d was not read: it is larger than 65536 bytes.")
                                 .arg(dir.filePath("huge.lnkx"));
    EXPECT_EQ(DocumentOpening::recognise(file(QStringLiteral("huge.lnkx"), huge), &why), Kind::DamagedDesktopLink);
    EXPECT_EQ(why, tooLarge);
    why.clear();
    // The same name is written again, this time with link codes, so read() must apply the size
    // limit even to a file its codes mark as a link.
    EXPECT_FALSE(DesktopLinkFile::read(file(QStringLiteral("huge.lnkx"), huge, "L!nK", "kVr0"), &why).has_value());
    EXPECT_EQ(why, tooLarge);

    // Read and not one of ours: nothing is known but that.
    why.clear();
    EXPECT_EQ(
        DocumentOpening::recognise(file(QStringLiteral("text.lnkx"), "not a link"), &why), Kind::DamagedDesktopLink);
    // The file was read and only failed the body check, so no reason is given; the reason is
    // filled only when the file could not be read.
    EXPECT_TRUE(why.isEmpty());
}

TEST_F(DocumentOpeningTest, ReadsTheSixLinesOfALinkAsTheyStand)
{
    // CRLF line ends are stripped, but the leading space of the host, the spaces and symbols in
    // the password and path, and the lower-case type come back exactly as written. The last line
    // needs no newline.
    const QString path
        = file(QStringLiteral("host.lnkx"), " ftp.example.org\r\nann\r\npa ss#$#\r\n2121\r\n/a b\r\nsftp");
    const std::optional<ConnectionDetails> link = DesktopLinkFile::read(path);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->host, QStringLiteral(" ftp.example.org"));
    EXPECT_EQ(link->username, QStringLiteral("ann"));
    EXPECT_EQ(link->password, QStringLiteral("pa ss#$#"));
    EXPECT_EQ(link->port, QStringLiteral("2121"));
    EXPECT_EQ(link->initialPath, QStringLiteral("/a b"));
    EXPECT_EQ(link->type, QStringLiteral("sftp"));

    // Fewer lines than six: the rest read as empty.
    const std::optional<ConnectionDetails> short_ = DesktopLinkFile::read(file(QStringLiteral("s.lnkx"), "h\n"));
    // read() accepts a one-line body that isWellFormedLink would reject: it does not check the
    // layout, and the missing lines come back empty.
    ASSERT_TRUE(short_.has_value());
    EXPECT_EQ(short_->host, QStringLiteral("h"));
    EXPECT_TRUE(short_->type.isEmpty());
}

TEST(DocumentBodies, AWellFormedLinkHasAHostAPortAndAType)
{
    // The cases pin down what counts as well formed. There must be exactly six lines, with the
    // last newline optional and CRLF accepted. The host must be non-empty, the port digits only
    // from 1 to 65535, and the type FTP or SFTP in any letter case. User, password and path may be
    // empty. A NUL or the bytes FF FE in a line reject the body.
    const std::pair<QByteArray, bool> cases[] = {
        { GoodLink, true },
        { "h\n\n\n21\n\nFTP", true },
        { "h\r\nu\r\np\r\n65535\r\n/\r\nftp\r\n", true },
        { "h\nu\np\n21\n/\n", false }, // five lines
        { "h\nu\np\n21\n/\nFTP\nmore\n", false },
        { "\nu\np\n21\n/\nFTP\n", false },
        { "h\nu\np\n0\n/\nFTP\n", false },
        { "h\nu\np\n65536\n/\nFTP\n", false },
        { "h\nu\np\n21x\n/\nFTP\n", false },
        { "h\nu\np\n21\n/\nSSH\n", false },
        { "h\nu\np\n21\n/\n\n", false },
        { QByteArray("h\nu\np\0\n21\n/\nFTP\n", 17), false },
        { "h\nu\n\xff\xfe\n21\n/\nFTP\n", false },
        { "", false },
    };
    // The pairs carry no names, so the body itself is printed when a case fails.
    for (const auto &[body, wellFormed] : cases)
        EXPECT_EQ(DocumentOpening::isWellFormedLink(body), wellFormed) << body.toStdString();
}

TEST(DocumentBodies, AWellFormedBookmarksFileHoldsTheRecordsItCounts)
{
    // A decimal count comes first, followed by that many seven-line records. A count of 0 is
    // enough, with or without a newline, and the last record may lose its empty path line at the
    // end of the file. A count larger than the records present fails, as does a negative or
    // non-numeric count. Unlike a link, a Latin-1 byte in a field passes here, while a NUL does
    // not.
    const std::pair<QByteArray, bool> cases[] = {
        { GoodBookmarks, true },
        { "0\n", true },
        { "0", true },
        { "2\na\nh\nu\np\n21\nFTP\n/\nb\nh\nu\np\n21\nSFTP\n\n", true }, // the last path empty
        { "2\na\nh\nu\np\n21\nFTP\n/\nb\nh\nu\np\n21\nSFTP\n", true }, // ... and dropped at the end
        { "2\na\nh\nu\np\n21\nFTP\n/\nb\nh\nu\np\n21\n", false },
        { "2\na\nh\nu\np\n21\nFTP\n/\n", false },
        { "2000000000\na\nh\nu\np\n21\nFTP\n/\n", false },
        // A Latin-1 password, which the bookmarks reader and editor keep as it is; a NUL is no text.
        { "1\nHome\nh\nu\np\xe4ss\n21\nFTP\n/\n", true },
        { QByteArray("1\nHome\nh\nu\np\0ss\n21\nFTP\n/\n", 25), false },
        { "-1\n", false },
        { "x\n", false },
        { "", false },
    };
    for (const auto &[body, wellFormed] : cases)
        EXPECT_EQ(DocumentOpening::isWellFormedBookmarks(body), wellFormed) << body.toStdString();
}

} // namespace
