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
