#include "platform/FileCodes.h"
#include "session/DesktopLinkFile.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DesktopLinkFile, SixLinesCodesAndAPrivateModeAndTheyReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ftp.example.com.lnkx"));
    const ConnectionDetails details { QStringLiteral("ftp.example.com"), QStringLiteral("ann"),
        QStringLiteral("pass word"), QStringLiteral("2121"), QStringLiteral("SFTP"), QStringLiteral("/pub") };
    ASSERT_TRUE(DesktopLinkFile::write(path, details));
    EXPECT_EQ(readFile(path), "ftp.example.com\nann\npass word\n2121\n/pub\nSFTP\n");
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(platform::FileCodes::type(path), QStringLiteral("L!nK"));
    EXPECT_EQ(platform::FileCodes::creator(path), QStringLiteral("kVr0"));
    EXPECT_TRUE(DesktopLinkFile::isDesktopLink(path));
    EXPECT_EQ(DesktopLinkFile::read(path), details);

    // Saving over a file replaces it whole; a line break in a value cannot shift the lines.
    const ConnectionDetails other { QStringLiteral("h"), QStringLiteral("u\nv"), QString(), QStringLiteral("21"),
        QStringLiteral("FTP"), QString() };
    ASSERT_TRUE(DesktopLinkFile::write(path, other));
    EXPECT_EQ(readFile(path), "h\nu v\n\n21\n\nFTP\n");

    // A short file reads its missing lines as empty; a plain text file is no link.
    QFile shortFile(dir.filePath(QStringLiteral("short")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write("host\r\nuser");
    shortFile.close();
    const auto partial = DesktopLinkFile::read(shortFile.fileName());
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->username, QStringLiteral("user"));
    EXPECT_TRUE(partial->type.isEmpty());
    EXPECT_FALSE(DesktopLinkFile::isDesktopLink(shortFile.fileName()));
    EXPECT_FALSE(DesktopLinkFile::read(dir.filePath(QStringLiteral("missing"))));
}

TEST(DesktopLinkFile, TheNameAlwaysEndsInTheLinkExtension)
{
    struct Case
    {
        QString chosen;
        QString written;
    };
    const Case cases[] = {
        { "/d/ftp.example.com", "/d/ftp.example.com.lnkx" },
        { "/d/site", "/d/site.lnkx" },
        { "/d/site.lnkx", "/d/site.lnkx" },
        { "/d/SITE.LNKX", "/d/SITE.LNKX" },
        { "/d/192.168.1.2", "/d/192.168.1.2.lnkx" },
        { "/d/site.lnk", "/d/site.lnk.lnkx" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopLinkFile::withExtension(c.chosen), c.written) << c.chosen.toStdString();
    EXPECT_EQ(DesktopLinkFile::dialogFilter(), QStringLiteral("Tarvel Quenby Desktop Link (*.lnkx)"));
}

} // namespace
