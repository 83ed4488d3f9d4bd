#include "ftpkit/TransferText.h"

#include <gtest/gtest.h>

using namespace ftpkit;

TEST(TransferText, networkLineEndsBecomeLocalOnesWhereverTheBlocksSplit)
{
    const std::string wire = "one\r\ntwo\r\n\r\nbare\rcr\r\nend\r";
    const std::string expected = "one\ntwo\n\nbare\rcr\nend\r";
    for (size_t block = 1; block <= wire.size(); ++block) {
        NetworkToLocalText converter;
        std::string out;
        for (size_t at = 0; at < wire.size(); at += block)
            converter.convert(std::string_view(wire).substr(at, block), out);
        converter.finish(out);
        EXPECT_EQ(out, expected) << "block size " << block;
    }
}

TEST(TransferText, localLineEndsGoOutAsCrlfWithoutDoublingExistingOnes)
{
    const std::string local = "a\nb\r\nc\n\nd";
    const std::string expected = "a\r\nb\r\nc\r\n\r\nd";
    for (size_t block = 1; block <= local.size(); ++block) {
        LocalToNetworkText converter;
        std::string out;
        for (size_t at = 0; at < local.size(); at += block)
            converter.convert(std::string_view(local).substr(at, block), out);
        EXPECT_EQ(out, expected) << "block size " << block;
    }
}

TEST(TransferText, passivePortIsReadFromTheReplyAndItsAddressIgnored)
{
    const struct
    {
        const char *reply;
        std::optional<std::uint16_t> port;
    } cases[] = {
        { "227 Entering Passive Mode (127,0,0,1,4,1).", 1025 },
        { "227 Entering Passive Mode (10,9,8,7,200,10)", 51210 },
        { "227 =192,168,1,2,0,21", 21 },
        { "229 Entering Extended Passive Mode (|||6446|)", 6446 },
        { "229 Extended (!!!80!)", 80 },
        { "227 Entering Passive Mode (1,2,3,4,5)", std::nullopt },
        { "227 Entering Passive Mode (1,2,3,4,256,1)", std::nullopt },
        { "227 Entering Passive Mode (1,2,3,4,0,0)", std::nullopt },
        { "229 Extended (|||70000|)", std::nullopt },
        { "229 Extended (||6446|)", std::nullopt },
        { "229 Extended (|||)", std::nullopt },
        { "500 PASV not understood", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(passivePort(c.reply), c.port) << c.reply;
}

TEST(TransferText, lineBreaksAndNulBreakACommandLine)
{
    EXPECT_FALSE(breaksCommandLine(u"a name with spaces/and slashes"));
    EXPECT_TRUE(breaksCommandLine(u"x\r\nDELE y"));
    EXPECT_TRUE(breaksCommandLine(u"x\ny"));
    EXPECT_TRUE(breaksCommandLine(u"x\ry"));
    EXPECT_TRUE(breaksCommandLine(std::u16string_view(u"x\0y", 3)));
}
