#include "FtpUrl.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(FtpUrl, PathsAreRelativeToTheLoginFolderUnlessAnEncodedSlashMakesThemAbsolute)
{
    const struct
    {
        const char *url;
        const char *loginFolder;
        const char *path;
    } cases[] = {
        { "ftp://h/files/big.bin", "/", "/files/big.bin" },
        { "ftp://h/files/big.bin", "/home/ann", "/home/ann/files/big.bin" },
        { "ftp://h/files/big.bin", "/home/ann/", "/home/ann/files/big.bin" },
        { "ftp://h/files/big.bin", "", "/files/big.bin" },
        { "ftp://u:p@h:2121/files/small/", "/home/ann", "/home/ann/files/small/" },
        { "ftpes://h/a%20b/c.txt", "/srv", "/srv/a b/c.txt" },
        { "ftp://h/%2Fetc/motd", "/home/ann", "/etc/motd" },
        { "ftp://h/%2f", "/home/ann", "/" },
        { "ftp://h/", "/home/ann", "/home/ann/" },
        { "ftp://h", "/home/ann", "/home/ann/" },
    };
    for (const auto &c : cases) {
        const QUrl url(QString::fromUtf8(c.url), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << c.url;
        EXPECT_EQ(remotePath(url, QString::fromUtf8(c.loginFolder)).toStdString(), c.path)
            << c.url << " from " << c.loginFolder;
    }
}

} // namespace
