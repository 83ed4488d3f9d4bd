#include "ftpkit/FTPReplyReader.h"
#include "ftpkit/ReplyParser.h"

#include <gtest/gtest.h>
#include <string>

using ftpkit::ReplyParser;

namespace {

std::vector<ReplyParser::Reply> readAll(std::string_view bytes)
{
    ReplyParser parser;
    std::vector<ReplyParser::Reply> replies;
    EXPECT_TRUE(parser.feed(bytes, replies));
    EXPECT_FALSE(parser.pending());
    return replies;
}

struct ReplyCase
{
    const char *wire;
    int code;
    const char *text;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << testing::PrintToString(std::string(c.wire));
}

class ReadsReply : public testing::TestWithParam<ReplyCase>
{
};

TEST_P(ReadsReply, WithItsCodeAndText)
{
    const ReplyCase &c = GetParam();
    const auto replies = readAll(c.wire);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].code, c.code);
    EXPECT_EQ(replies[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReadsReply,
    testing::Values(ReplyCase { "220 Service ready\r\n", 220, "220 Service ready" },
        ReplyCase { "220 Service ready\n", 220, "220 Service ready" }, ReplyCase { "230\r\n", 230, "230 " },
        ReplyCase { "550  two blanks\r\n", 550, "550  two blanks" },
        // Odd codes are read as numbers.
        ReplyCase { "099 low\r\n", 99, "99 low" }, ReplyCase { "999 high\r\n", 999, "999 high" },
        // A fourth character other than a blank or "-" does not start a multi-line reply.
        ReplyCase { "2301 x\r\n", 230, "230- x" },
        // Without a code the line is its own message.
        ReplyCase { "hello world\r\n", 0, "hello world" }, ReplyCase { "12 short\r\n", 0, "12 short" },
        // Multi-line: the messages joined with CR, lines with the code lose it, other lines are kept whole.
        ReplyCase { "230-Welcome\r\n230-Second\r\n230 Done\r\n", 230, "230-Welcome\rSecond\rDone" },
        ReplyCase { "211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n", 211, "211-Features:\r MDTM\r SIZE\rEnd" },
        ReplyCase { "220-Hi\r\n220-\r\n\r\n220\r\n", 220, "220-Hi\r\r\r" },
        // Lines with other codes, or with the same code but no blank after it, do not end the reply.
        ReplyCase { "230-Start\r\n220 other\r\n230x no\r\n2300 no\r\n230 end\r\n", 230,
            "230-Start\r220 other\r230x no\r2300 no\rend" },
        // Invalid UTF-8 is replaced, never passed on.
        ReplyCase { "550 bad \xFF\xFE name\r\n", 550, "550 bad \xEF\xBF\xBD\xEF\xBF\xBD name" },
        ReplyCase { "550 caf\xC3\xA9\r\n", 550, "550 caf\xC3\xA9" }));

TEST(ReplyParser, ReadsRepliesSplitAcrossReadsAtEveryByte)
{
    const std::string wire = "220-Hello\r\n there\r\n220 ready\r\n331 Password required\r\nnoise\n230 in\r\n";
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        ReplyParser parser;
        std::vector<ReplyParser::Reply> replies;
        ASSERT_TRUE(parser.feed(std::string_view(wire).substr(0, cut), replies));
        ASSERT_TRUE(parser.feed(std::string_view(wire).substr(cut), replies));
        ASSERT_EQ(replies.size(), 4u) << cut;
        EXPECT_EQ(replies[0].text, "220-Hello\r there\rready");
        EXPECT_EQ(replies[1].code, 331);
        EXPECT_EQ(replies[2].code, 0);
        EXPECT_EQ(replies[2].text, "noise");
        EXPECT_EQ(replies[3].text, "230 in");
        EXPECT_FALSE(parser.pending());
    }

    // Byte by byte, and a CR LF cut between its two bytes.
    ReplyParser parser;
    std::vector<ReplyParser::Reply> replies;
    for (char c : wire)
        ASSERT_TRUE(parser.feed(std::string_view(&c, 1), replies));
    EXPECT_EQ(replies.size(), 4u);
}

TEST(ReplyParser, HoldsAReplyUntilItsLastLine)
{
    ReplyParser parser;
    std::vector<ReplyParser::Reply> replies;
    EXPECT_FALSE(parser.pending());
    parser.feed("150-Opening\r\n", replies);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(parser.pending());
    parser.feed("150 now", replies);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(parser.pending());
    parser.feed("\r\n226 Done\r\n", replies);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].text, "150-Opening\rnow");
    EXPECT_EQ(replies[1].code, 226);
}

TEST(ReplyParser, SkipsBlankLinesBetweenReplies)
{
    const auto replies = readAll("\r\n\n220 ready\r\n\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].code, 220);
}

TEST(ReplyParser, StopsAtALineBeyondItsLimit)
{
    // A server that never ends its line must not make the buffer grow: the limit holds across reads.
    ReplyParser parser(100, 1000);
    std::vector<ReplyParser::Reply> replies;
    EXPECT_TRUE(parser.feed("220 ok\r\n" + std::string(60, 'x'), replies));
    EXPECT_FALSE(parser.feed(std::string(60, 'x'), replies));
    EXPECT_EQ(parser.error(), ReplyParser::Error::LineTooLong);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(parser.pending());
    // Nothing more is read until a reset.
    EXPECT_FALSE(parser.feed("230 in\r\n", replies));
    EXPECT_EQ(replies.size(), 1u);
    parser.reset();
    EXPECT_TRUE(parser.feed("230 in\r\n", replies));
    EXPECT_EQ(replies.size(), 2u);

    // The limit counts every byte before the LF, the CR included.
    ReplyParser exact(10, 1000);
    EXPECT_TRUE(exact.feed("220 45678\r\n", replies));
    EXPECT_TRUE(exact.feed("220 456789", replies));
    EXPECT_FALSE(exact.feed("0", replies));
}

TEST(ReplyParser, StopsAtAReplyBeyondItsLimit)
{
    ReplyParser parser(100, 1000);
    std::vector<ReplyParser::Reply> replies;
    parser.feed("220-start\r\n", replies);
    bool ok = true;
    for (int i = 0; i < 100 && ok; ++i)
        ok = parser.feed("220-" + std::string(50, 'y') + "\r\n", replies);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.error(), ReplyParser::Error::ReplyTooLong);
    EXPECT_TRUE(replies.empty());
}

TEST(ReplyParser, DefaultLimitsTakeLongButSaneReplies)
{
    std::string wire = "211-Features:\r\n";
    for (int i = 0; i < 2000; ++i)
        wire += " FEATURE" + std::to_string(i) + "\r\n";
    wire += "211 End\r\n";
    EXPECT_EQ(readAll(wire).size(), 1u);

    ReplyParser parser;
    std::vector<ReplyParser::Reply> replies;
    EXPECT_FALSE(parser.feed("220 " + std::string(ReplyParser::defaultMaxLine, 'z'), replies));
}

TEST(FTPReplyReader, GivesResponsesAndSaysWhyItStopped)
{
    ftpkit::FTPReplyReader reader;
    QList<ftpkit::FTPResponse> replies;
    EXPECT_TRUE(reader.feed("230-Welcome, caf\xC3\xA9\r\n230 in", replies));
    EXPECT_TRUE(replies.isEmpty());
    EXPECT_TRUE(reader.feed("\r\n", replies));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].Code, 230);
    EXPECT_EQ(replies[0].Text, QStringLiteral("230-Welcome, café\rin"));
    EXPECT_TRUE(reader.errorText().isEmpty());

    EXPECT_FALSE(reader.feed(QByteArray(int(ReplyParser::defaultMaxLine) + 1, 'a'), replies));
    EXPECT_FALSE(reader.errorText().isEmpty());
    reader.reset();
    EXPECT_TRUE(reader.errorText().isEmpty());
    EXPECT_TRUE(reader.feed("220 ok\r\n", replies));
}

} // namespace
