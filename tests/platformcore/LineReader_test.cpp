/*
 * Tests of LineReader, which turns bytes into lines, and of endOfLines, which finds how far a head
 * of bytes must reach to hold a given number of lines. They also test leadingNumber and
 * leadingNumberInRange, which read an int from the start of text. The reader's cases cover LF,
 * CRLF and lone CR line ends, UTF-8 decoding and a dropped byte order mark. The number cases cover
 * leading blanks, signs and clamping to the int range, where the in-range form gives no value
 * instead.
 */
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"

#include <gtest/gtest.h>

using platform::LineReader;

TEST(LineReader, SplitsAtEveryLineEndAndGivesEmptyPastTheEnd)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // In "a\r\n\rb\nc\r" the CRLF ends a, the lone CR ends an empty line, LF ends b and the last
    // CR ends c: four lines, one of them empty. A missing final line end still yields the last
    // line, and an empty input yields none.
    const Case cases[] = {
        { "LF", "a\nb\n", { "a", "b" } },
        { "CRLF", "a\r\nb\r\n", { "a", "b" } },
        { "CR", "a\rb\r", { "a", "b" } },
        { "mixed", "a\r\n\rb\nc\r", { "a", "", "b", "c" } },
        { "no final line end", "a\nb", { "a", "b" } },
        { "empty lines kept", "\n\nx\n", { "", "", "x" } },
        { "CR then LF-only line", "a\r\r\nb", { "a", "", "b" } },
        { "UTF-8", "caf\xc3\xa9\n\xe6\x97\xa5\n", { QStringLiteral("café"), QStringLiteral("日") } },
        { "byte order mark dropped",
            "\xef\xbb\xbf"
            "7\n",
            { "7" } },
        { "empty file", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineReader reader = LineReader::fromBytes(c.bytes);
        QStringList read;
        while (!reader.atEnd())
            read.append(reader.readLine());
        EXPECT_EQ(read, c.lines);
        // Reading past the end keeps giving empty strings and leaves atEnd true, rather than
        // failing.
        EXPECT_EQ(reader.readLine(), QString());
        EXPECT_EQ(reader.readLine(), QString());
        EXPECT_TRUE(reader.atEnd());
    }
}

// How far a file's head must reach to hold its first lines, the line ends read as the reader reads them: a
// head that stops inside a CRLF holds the line it ends; one short of a line end holds none.
TEST(LineReader, TheEndOfTheFirstLinesIsFoundAsTheReaderEndsThem)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qsizetype lines;
        qsizetype end;
    };
    // In "a\r\nb\r\nc", two lines end after byte 6, with each CRLF counted as one line end. "a\r"
    // asked for one line gives 2, because a head that stops at the CR already holds that line. The
    // value -1 means fewer complete lines than asked: in "a\nb", b has no end.
    const Case cases[] = {
        { "none asked", "a\nb", 0, 0 },
        { "LF", "a\nb\nc", 2, 4 },
        { "CRLF counts once", "a\r\nb\r\nc", 2, 6 },
        { "CR", "a\rb\rc", 2, 4 },
        { "a head cut inside a CRLF", "a\r", 1, 2 },
        { "empty lines count", "\n\r\n\r", 3, 4 },
        { "the last line without its end", "a\nb", 2, -1 },
        { "fewer lines", "a\n", 3, -1 },
        { "nothing", "", 1, -1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineReader::endOfLines(c.bytes, c.lines), c.end) << c.name;
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Case
    {
        const char *text;
        int value;
    };
    // Spaces and tabs are skipped but a newline is not, so "\n5" gives 0. One sign is read, and
    // digits stop at the first non-digit. Values past the int range clamp, so "2147483648" gives
    // 2147483647. The lowest value is written as -2147483647 - 1 because 2147483648 alone is not
    // an int literal.
    const Case cases[] = {
        { "21", 21 },
        { "0021", 21 },
        { "  \t8080", 8080 },
        { "+5", 5 },
        { "-3", -3 },
        { "12abc", 12 },
        { "3 records", 3 },
        { "1.5", 1 },
        { "", 0 },
        { "abc", 0 },
        { "-", 0 },
        { "+-1", 0 },
        { " - 1", 0 },
        { "\n5", 0 },
        { "2147483647", 2147483647 },
        { "2147483648", 2147483647 },
        { "99999999999999999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "-2147483649", -2147483647 - 1 },
        { "-99999999999999999999999", -2147483647 - 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::leadingNumber(std::string_view(c.text)), c.value);
        // The byte-view and QString forms must agree on every case.
        EXPECT_EQ(platform::leadingNumber(QString::fromUtf8(c.text)), c.value);
    }
    // Digits of other scripts are not decimal digits here.
    EXPECT_EQ(platform::leadingNumber(QStringLiteral("٣")), 0);
}

TEST(LeadingNumber, InRangeGivesNothingWhereTheClampWouldStep)
{
    using platform::leadingNumberInRange;
    // The in-range form agrees with leadingNumber wherever no clamp happens, including 0 for text
    // without digits. It gives nullopt only where clamping would change the value.
    EXPECT_EQ(leadingNumberInRange("2147483647"), 2147483647);
    EXPECT_EQ(leadingNumberInRange("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(leadingNumberInRange(" 12abc"), 12);
    EXPECT_EQ(leadingNumberInRange("abc"), 0);
    for (const char *beyond : { "2147483648", "-2147483649", "99999999999999999999999" })
        EXPECT_EQ(leadingNumberInRange(beyond), std::nullopt) << beyond;
}
