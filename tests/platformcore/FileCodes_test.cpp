/*
 * Tests of FileCodes, which sets and reads four-character type and creator codes on a file,
 * matches them without regard to letter case and switches an invisible flag. Each case makes an
 * empty file in a temporary folder through makeFile, acts on it, and checks what reads back. One
 * case writes five bytes straight to the file's user.mac.type attribute with setxattr, to show
 * that a value of the wrong length reads back as no code.
 */
#include "platform/FileCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/xattr.h>

using platform::FileCodes;

namespace {

// Opening the path write-only creates it empty. The QFile closes when it goes out of scope,
// leaving only the path behind.
QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

TEST(FileCodes, MatchIgnoresLetterCase)
{
    QTemporaryDir dir;
    const QString link = makeFile(dir, QStringLiteral("host.lnkx"));
    ASSERT_TRUE(FileCodes::setCodes(link, QStringLiteral("L!nK"), QStringLiteral("kVr0")));

    struct Case
    {
        const char *type;
        const char *creator;
        bool matches;
    };
    // Only the exact pair matches, in any letter case. A different type, a different creator, a
    // three-character type or two empty strings all give false.
    const Case cases[] = {
        { "L!nK", "kVr0", true },
        { "l!nk", "KVR0", true },
        { "KvBm", "kVr0", false },
        { "L!nK", "????", false },
        { "L!n", "kVr0", false },
        { "", "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.creator);
        EXPECT_EQ(FileCodes::matches(link, QString::fromLatin1(c.type), QString::fromLatin1(c.creator)), c.matches);
    }
}

TEST(FileCodes, MissingOrMalformedCodesMatchNothing)
{
    QTemporaryDir dir;
    const QString plain = makeFile(dir, QStringLiteral("Bookmarks.kvb"));
    EXPECT_EQ(FileCodes::type(plain), QString());
    EXPECT_EQ(FileCodes::creator(plain), QString());
    EXPECT_FALSE(FileCodes::matches(plain, QStringLiteral("KvBm"), QStringLiteral("kVr0")));
    // A path with no file behind it gives false, the same answer as a file without codes.
    EXPECT_FALSE(
        FileCodes::matches(dir.filePath(QStringLiteral("none")), QStringLiteral("KvBm"), QStringLiteral("kVr0")));

    // Only four Latin-1 characters make a code.
    for (const QString &bad : { QString(), QStringLiteral("abc"), QStringLiteral("abcde"), QStringLiteral("ab日c"),
             QStringLiteral("ab") + QChar(0) + QStringLiteral("c") })
        EXPECT_FALSE(FileCodes::setCodes(plain, bad, QStringLiteral("kVr0"))) << bad.toStdString();
    // None of the refused codes was stored, so the type still reads empty.
    EXPECT_EQ(FileCodes::type(plain), QString());

    // Attributes of another length are not codes.
    const QByteArray file = QFile::encodeName(plain);
    // The attribute is set directly, past setCodes' own check. Five bytes are read back as no
    // type, since only four make a code.
    ASSERT_EQ(setxattr(file.constData(), "user.mac.type", "KvBmX", 5, 0), 0);
    EXPECT_EQ(FileCodes::type(plain), QString());
}

TEST(FileCodes, InvisibleFlag)
{
    QTemporaryDir dir;
    const QString marker = makeFile(dir, QStringLiteral("drag__tq.txt"));
    EXPECT_FALSE(FileCodes::isInvisible(marker));
    EXPECT_TRUE(FileCodes::setInvisible(marker, true));
    EXPECT_TRUE(FileCodes::isInvisible(marker));
    EXPECT_TRUE(FileCodes::setInvisible(marker, false));
    EXPECT_FALSE(FileCodes::isInvisible(marker));
    // Clearing a flag that is already clear still reports success; only the missing file below
    // fails.
    EXPECT_TRUE(FileCodes::setInvisible(marker, false));
    EXPECT_FALSE(FileCodes::setInvisible(dir.filePath(QStringLiteral("none")), true));
}
