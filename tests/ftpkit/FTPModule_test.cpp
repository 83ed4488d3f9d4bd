/*
 * Checks four free helpers from FTPModule, each against a table of inputs and expected outputs:
 * FormatBytes, ParentDirectory, IsTextTransfer and IsSafeLocalName.
 */
#include "ftpkit/FTPModule.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace ftpkit;

namespace {

// Pins the default locale to US English so the separators are known, and restores the system one
// afterwards so other tests never see it.
class FormatBytesTest : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(FormatBytesTest, ChoosesTheUnitBySize)
{
    // Below 1024 the count is grouped bytes, below 1048576 whole K (1048575 shows as 1024K), then
    // MB and GB with one decimal; GB is the largest unit, and NaN gives 0B.
    const struct
    {
        double bytes;
        const char *text;
    } cases[] = {
        { 0, "0B" },
        { 512, "512B" },
        { 1000, "1,000B" },
        { 1023, "1,023B" },
        { 1024, "1K" },
        { 4096, "4K" },
        { 5000, "5K" },
        { 1048575, "1024K" },
        { 1048576, "1.0MB" },
        { 1.5 * 1048576, "1.5MB" },
        { 1073741823, "1024.0MB" },
        { 1073741824, "1.0GB" },
        { 2048.0 * 1073741824, "2048.0GB" },
        { std::numeric_limits<double>::quiet_NaN(), "0B" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatBytes(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST_F(FormatBytesTest, UsesTheLocaleSeparatorsButNeverGroupsDecimals)
{
    // The fixture's TearDown still restores the system locale after this switch.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatBytes(1000), QStringLiteral("1.000B"));
    EXPECT_EQ(FormatBytes(1.5 * 1048576), QStringLiteral("1,5MB"));
    // 1500 is not written 1.500 here, although 1000 bytes are grouped as 1.000 above.
    EXPECT_EQ(FormatBytes(1500.0 * 1073741824), QStringLiteral("1500,0GB"));
}

TEST(ParentDirectory, GoesUpOneFolder)
{
    // A relative path is taken from base, trailing and doubled slashes are dropped, and the root,
    // like an empty path, is its own parent.
    const struct
    {
        const char *path;
        const char *base;
        const char *parent;
    } cases[] = {
        { "/pub/incoming", "/", "/pub" },
        { "/pub/incoming/", "/", "/pub" },
        { "/pub", "/", "/" },
        { "/", "/", "/" },
        { "", "/", "/" },
        { "pub/incoming", "/", "/pub" },
        { "pub", "/home", "/home" },
        { "a/b/c", "/home", "/home/a/b" },
        { "a/b/c", "/home/", "/home/a/b" },
        { "/a/b/c/d", "/", "/a/b/c" },
        { "/pub//", "/", "/pub" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ParentDirectory(QString::fromUtf8(c.path), QString::fromUtf8(c.base)).toStdString(), c.parent)
            << c.path << " in " << c.base;
    }
    EXPECT_EQ(ParentDirectory(QStringLiteral("/pub/incoming")), QStringLiteral("/pub"));
    // Without a base, an empty path still gives "/".
    EXPECT_EQ(ParentDirectory(QString()), QStringLiteral("/"));
}

TEST(IsTextTransfer, LooksAtTheLastExtensionIgnoringCase)
{
    // Only the part after the last dot is looked up, in any case: "archive.txt.gz" is not text,
    // "notes." has an empty extension, and ".sh" counts as "sh".
    const struct
    {
        const char *name;
        bool text;
    } cases[] = {
        { "readme.txt", true },
        { "INDEX.HTML", true },
        { "style.Css", true },
        { "script.php3", true },
        { "main.cpp", true },
        { "archive.txt.gz", false },
        { "photo.jpg", false },
        { "notes.", false },
        { "sh", true }, // without a ".", the whole name is looked up
        { "Makefile", false },
        { ".profile", false },
        { ".sh", true },
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsTextTransfer(QString::fromUtf8(c.name)), c.text) << c.name;
}

TEST(IsSafeLocalName, RefusesNamesThatLeaveTheirFolder)
{
    // Empty, ".", "..", any slash and any NUL character are refused.
    for (const QString &bad : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/"),
             QStringLiteral("a/b"), QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QString(QChar(0)),
             QStringLiteral("a") + QChar(0) + QStringLiteral("b") })
        EXPECT_FALSE(IsSafeLocalName(bad)) << bad.toStdString();
    // Dots are refused only when the whole name is "." or ".."; a leading dot, blanks and
    // non-ASCII letters pass.
    for (const QString &good : { QStringLiteral("a"), QStringLiteral("..."), QStringLiteral(".profile"),
             QStringLiteral(" two  blanks "), QStringLiteral("..x"), QStringLiteral("café") })
        EXPECT_TRUE(IsSafeLocalName(good)) << good.toStdString();
}

} // namespace
