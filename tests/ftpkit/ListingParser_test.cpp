/*
 * Tests the parser that turns FTP LIST text into entries and the FTPListing wrapper that turns
 * those entries into items with absolute paths and local times. Each case gives text plus a
 * reference year and month to parseListing or readListing and checks the fields of what comes
 * back. Lines that are not entries, or that name ".", "..", a slash, a NUL or invalid UTF-8, must
 * give nothing. The readListing test splits text with lineEndOf and sorts what it reads into a
 * rows callback and an unreadable callback. FTPListing tests pass a QDateTime as now, and one of
 * them sets TZ for the process.
 */
#include "ftpkit/FTPListing.h"
#include "ftpkit/ListingParser.h"

#include <gtest/gtest.h>
#include <string>

using ftpkit::ListingEntry;
using ftpkit::parseListing;
using Kind = ListingEntry::Kind;

namespace {

constexpr int nowYear = 2026;
constexpr int nowMonth = 6;

// One line and the single entry it must give; year-form lines expect hour and minute 0 because
// such lines carry no time.
struct LineCase
{
    const char *line;
    const char *name;
    Kind kind;
    std::int64_t size;
    int year, month, day, hour, minute;
    // Defaults to empty, so only link cases need to give a target; aggregate initialization leaves
    // it at this default when omitted.
    const char *linkTarget = "";
};

// Found through argument-dependent lookup, so googletest prints a failing case as its quoted input
// line rather than as a byte dump of the struct.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << '"' << c.line << '"';
}

class ReadsLine : public testing::TestWithParam<LineCase>
{
};

// ASSERT stops the test before front() is called on an empty vector, which would be undefined.
TEST_P(ReadsLine, IntoOneEntry)
{
    const LineCase &c = GetParam();
    const std::vector<ListingEntry> entries = parseListing(c.line, nowYear, nowMonth);
    ASSERT_EQ(entries.size(), 1u);
    const ListingEntry &e = entries.front();
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.size, c.size);
    EXPECT_EQ(e.year, c.year);
    EXPECT_EQ(e.month, c.month);
    EXPECT_EQ(e.day, c.day);
    EXPECT_EQ(e.hour, c.hour);
    EXPECT_EQ(e.minute, c.minute);
    EXPECT_EQ(e.linkTarget, c.linkTarget);
}

// None of the time-form months here comes after nowMonth 6, so each expects nowYear; "Jun 30" is
// equal, not later, and also keeps it. A device line expects the number after the comma as its
// size, so "1, 3" reads as 3 and "8, 0" as 0. Unix names keep trailing blanks ("tail "), unlike
// DOS names below.
INSTANTIATE_TEST_SUITE_P(Unix, ReadsLine,
    testing::Values(
        // ls -l with owner and group, time or year.
        LineCase { "drwxr-xr-x    2 ftp      ftp          4096 Jan  5 12:30 pub", "pub", Kind::Directory, 4096, 2026, 1,
            5, 12, 30 },
        LineCase { "drwxr-xr-x    2 ftp      ftp          4096 Jan  5  2009 pub", "pub", Kind::Directory, 4096, 2009, 1,
            5, 0, 0 },
        LineCase { "-rw-r--r-- 1 owner group 1234567 Jun 30 23:59 report.txt", "report.txt", Kind::File, 1234567, 2026,
            6, 30, 23, 59 },
        // Without a group, and without a link count.
        LineCase { "-rw-r--r-- 1 owner 77 Feb 28 2011 a.txt", "a.txt", Kind::File, 77, 2011, 2, 28, 0, 0 },
        LineCase { "-rw-r--r-- owner group 5 Mar 1 09:05 b", "b", Kind::File, 5, 2026, 3, 1, 9, 5 },
        // Links keep their name and give the target; only the first " -> " splits.
        LineCase { "lrwxrwxrwx 1 root root 8 Jan 5 12:30 www -> /var/www", "www", Kind::Link, 8, 2026, 1, 5, 12, 30,
            "/var/www" },
        LineCase {
            "lrwxrwxrwx 1 root root 8 Jan 5 12:30 a -> b -> c", "a", Kind::Link, 8, 2026, 1, 5, 12, 30, "b -> c" },
        // A file whose name holds " -> " is not a link.
        LineCase { "-rw-r--r-- 1 u g 3 Jan 5 12:30 a -> b", "a -> b", Kind::File, 3, 2026, 1, 5, 12, 30 },
        // Names keep their leading, inner and trailing blanks.
        LineCase {
            "-rw-r--r-- 1 u g 3 Jan 5 12:30 my  two  blanks", "my  two  blanks", Kind::File, 3, 2026, 1, 5, 12, 30 },
        LineCase { "-rw-r--r-- 1 u g 3 Jan 5 12:30   lead", "  lead", Kind::File, 3, 2026, 1, 5, 12, 30 },
        LineCase { "-rw-r--r-- 1 u g 3 Jan 5 2020 tail ", "tail ", Kind::File, 3, 2020, 1, 5, 0, 0 },
        // A name that looks like a date stays the name.
        LineCase { "-rw-r--r-- 1 u g 3 Jan 5 2020 Feb 2 10:00 x", "Feb 2 10:00 x", Kind::File, 3, 2020, 1, 5, 0, 0 },
        // Device files, pipes and sockets have no kind of their own.
        LineCase { "crw-rw-rw- 1 root root 1, 3 Apr 2 08:00 null", "null", Kind::Other, 3, 2026, 4, 2, 8, 0 },
        LineCase { "brw-rw---- 1 root disk 8, 0 Apr 2 08:00 sda", "sda", Kind::Other, 0, 2026, 4, 2, 8, 0 },
        LineCase { "prw-r--r-- 1 u g 0 Apr 2 08:00 fifo", "fifo", Kind::Other, 0, 2026, 4, 2, 8, 0 },
        LineCase { "srwxrwxrwx 1 u g 0 Apr 2 08:00 sock", "sock", Kind::Other, 0, 2026, 4, 2, 8, 0 },
        // Upper-case type letters and month names.
        LineCase { "DRWXR-XR-X 2 U G 10 JAN 5 2001 X", "X", Kind::Directory, 10, 2001, 1, 5, 0, 0 },
        // An owner or group named like a month is not taken for the date.
        LineCase { "-rw-r--r-- 1 Jan staff 100 Mar 5 12:00 x", "x", Kind::File, 100, 2026, 3, 5, 12, 0 },
        LineCase { "-rw-r--r-- 1 owner Dec 100 Mar 5 12:00 x", "x", Kind::File, 100, 2026, 3, 5, 12, 0 },
        // A size padded by several blanks is still read.
        LineCase { "-rw-r--r-- 1 u g    42   Mar 5 12:00 x", "x", Kind::File, 42, 2026, 3, 5, 12, 0 },
        // Sizes beyond 32 bits.
        LineCase { "-rw-r--r-- 1 u g 5368709120 Mar 5 12:00 big", "big", Kind::File, 5368709120, 2026, 3, 5, 12, 0 },
        // A size the entry cannot hold reads as the largest it can, never wrapped: the largest, one more, one
        // past 64 bits, and 30 digits.
        LineCase { "-rw-r--r-- 1 u g 36028797018963967 Mar 5 12:00 max", "max", Kind::File, ListingEntry::MaxSize, 2026,
            3, 5, 12, 0 },
        LineCase { "-rw-r--r-- 1 u g 36028797018963968 Mar 5 12:00 over", "over", Kind::File, ListingEntry::MaxSize,
            2026, 3, 5, 12, 0 },
        LineCase { "-rw-r--r-- 1 u g 18446744073709551617 Mar 5 12:00 wrap", "wrap", Kind::File, ListingEntry::MaxSize,
            2026, 3, 5, 12, 0 },
        LineCase { "drwxr-xr-x 2 u g 999999999999999999999999999999 Mar 5 12:00 d", "d", Kind::Directory,
            ListingEntry::MaxSize, 2026, 3, 5, 12, 0 },
        LineCase { "-rw-r--r-- 1 u g 10 Feb 29 2024 leap", "leap", Kind::File, 10, 2024, 2, 29, 0, 0 },
        LineCase { "-rw-r--r-- 1 u g 10 Jan 5 12:30 名前.txt", "名前.txt", Kind::File, 10, 2026, 1, 5, 12, 30 }));

// The 12-hour clock maps 02:15PM to 14:15, 12:00PM to 12 and 12:00AM to 0; "<DIR>" rows expect
// size 0. Commas in a size are dropped, so "1,234,567" reads as 1234567, and a grouped size past
// the limit still saturates. The three-digit "099" is read as 99 and lands in 1999. Trailing
// blanks after "big file.zip" are not part of the name.
INSTANTIATE_TEST_SUITE_P(Dos, ReadsLine,
    testing::Values(LineCase { "04-01-09  02:15PM                 1234 report.txt", "report.txt", Kind::File, 1234,
                        2009, 4, 1, 14, 15 },
        LineCase { "04-01-09  02:15AM       <DIR>          docs", "docs", Kind::Directory, 0, 2009, 4, 1, 2, 15 },
        // October to December begin with "1".
        LineCase { "12-31-2019  11:59PM  10 late.bin", "late.bin", Kind::File, 10, 2019, 12, 31, 23, 59 },
        // Noon and midnight.
        LineCase { "01-02-03  12:00PM  1 noon", "noon", Kind::File, 1, 2003, 1, 2, 12, 0 },
        LineCase { "01-02-03  12:00AM  1 midnight", "midnight", Kind::File, 1, 2003, 1, 2, 0, 0 },
        // Two-digit years: below 50 in this century, from 50 in the last.
        LineCase { "01-02-49  01:00AM  1 a", "a", Kind::File, 1, 2049, 1, 2, 1, 0 },
        LineCase { "01-02-50  01:00AM  1 a", "a", Kind::File, 1, 1950, 1, 2, 1, 0 },
        LineCase { "01-02-099  01:00AM  1 a", "a", Kind::File, 1, 1999, 1, 2, 1, 0 },
        // A 24-hour clock, names with blanks, grouped sizes.
        LineCase { "07-15-2021  17:45  <DIR>  My Documents", "My Documents", Kind::Directory, 0, 2021, 7, 15, 17, 45 },
        LineCase {
            "07-15-2021  05:45PM  1,234,567 big file.zip  ", "big file.zip", Kind::File, 1234567, 2021, 7, 15, 17, 45 },
        LineCase { "07-15-2021  05:45PM  36,028,797,018,963,968 over", "over", Kind::File, ListingEntry::MaxSize, 2021,
            7, 15, 17, 45 },
        LineCase { "07-15-2021  05:45PM  999999999999999999999999999999 huge", "huge", Kind::File,
            ListingEntry::MaxSize, 2021, 7, 15, 17, 45 },
        // "<DIR>" inside a file's name does not make a folder.
        LineCase { "07-15-2021  05:45PM  12 a <DIR> b", "a <DIR> b", Kind::File, 12, 2021, 7, 15, 17, 45 }));

// Every line must give no entry: impossible days and times (Jan 32, Feb 30, Feb 29 of a non-leap
// year, 24:00, 12:60), a three-digit year, an unknown month, DOS month 13, day 31 of a 30-day
// month, 13:15PM and 00:15AM, a size with letters, slashes as date separators and an unknown type
// letter.
TEST(ListingParser, SkipsLinesThatNameNoEntry)
{
    // The literal after "\xC0\xAF" is split because "e" is a hex digit; written as one literal,
    // the escape would swallow it and the test would check different bytes.
    const char *const lines[] = {
        "total 42",
        "",
        "   ",
        "garbage line",
        "drwxr-xr-x",
        "drwxr-xr-x 2 u g 4096 Jan 5 12:30", // no name
        "drwxr-xr-x 2 u g 4096 Jan 5 12:30 ", // an empty name
        "Jan drwxr-xr-x 2 u g 4096 5 12:30 x", // month as the first field
        "drwxr-xr-x 2 u g 4096 Jan 32 12:30 x",
        "drwxr-xr-x 2 u g 4096 Feb 30 2020 x",
        "drwxr-xr-x 2 u g 4096 Feb 29 2023 x",
        "drwxr-xr-x 2 u g 4096 Jan 5 24:00 x",
        "drwxr-xr-x 2 u g 4096 Jan 5 12:60 x",
        "drwxr-xr-x 2 u g 4096 Jan 5 209 x",
        "drwxr-xr-x 2 u g 4096 Foo 5 12:30 x",
        "13-01-09  02:15PM  1 x",
        "04-31-09  02:15PM  1 x",
        "04-01-09  13:15PM  1 x",
        "04-01-09  00:15AM  1 x",
        "04-01-09  02:15PM  12abc x",
        "04-01-09  02:15PM  1",
        "04-01-09  02:15PM  <DIR>",
        "04/01/09  02:15PM  1 x",
        "xrw-r--r-- 1 u g 3 Jan 5 12:30 x",
        // Invalid UTF-8: a stray continuation byte, an overlong slash, a surrogate.
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 bad\x80name",
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 \xC0\xAF"
        "etc",
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 \xED\xA0\x80",
        "04-01-09  02:15PM  1 \xFF",
    };
    // Streaming the line into the expectation names the input that failed.
    for (const char *line : lines)
        EXPECT_TRUE(parseListing(line, nowYear, nowMonth).empty()) << line;
}

TEST(ListingParser, SkipsNamesACommandMustNotActOn)
{
    // "." and ".." would let a recursive delete or download walk out of its folder; a "/" in a name would
    // point an item at another folder's file.
    const char *const lines[] = {
        "drwxr-xr-x 2 u g 4096 Jan 5 12:30 .",
        "drwxr-xr-x 2 u g 4096 Jan 5 12:30 ..",
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 ../x",
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 /etc/passwd",
        "-rw-r--r-- 1 u g 3 Jan 5 12:30 a/b",
        "lrwxrwxrwx 1 u g 3 Jan 5 12:30 a/b -> c",
        "lrwxrwxrwx 1 u g 3 Jan 5 12:30 .. -> /",
        "04-01-09  02:15PM  <DIR>  ..",
        "04-01-09  02:15PM  1 dir/x",
    };
    for (const char *line : lines)
        EXPECT_TRUE(parseListing(line, nowYear, nowMonth).empty()) << line;
    // The explicit length keeps the embedded NUL byte in the string; building it from a plain
    // const char* would stop at the NUL and never test it.
    const std::string withNul("-rw-r--r-- 1 u g 3 Jan 5 12:30 a\0b", 33);
    EXPECT_TRUE(parseListing(withNul, nowYear, nowMonth).empty());

    // A link's target may be anywhere: it is only shown, and the link is entered by its own path.
    const auto link = parseListing("lrwxrwxrwx 1 u g 3 Jan 5 12:30 up -> ../..", nowYear, nowMonth);
    // Checked with ASSERT so link[0] is not read from an empty vector.
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].linkTarget, "../..");
}

TEST(ListingParser, SplitsLinesAtTheListingsOwnLineEndAndKeepsTheirOrder)
{
    // Mixes a "total" line, an empty line, a DOS row and a last line with no line end; the first
    // two are skipped and the three rows must come out in input order.
    const std::string crlf = "total 3\r\n"
                             "-rw-r--r-- 1 u g 1 Jan 5 12:30 one\r\n"
                             "\r\n"
                             "04-01-09  02:15PM  3 three\r\n"
                             "-rw-r--r-- 1 u g 4 Jan 5 12:30 four";
    // std::erase drops every CR, giving the same listing with LF endings; both forms must give
    // identical results.
    std::string lf = crlf;
    std::erase(lf, '\r');
    for (const std::string &text : { crlf, lf }) {
        const auto entries = parseListing(text, nowYear, nowMonth);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "one");
        EXPECT_EQ(entries[1].name, "three");
        EXPECT_EQ(entries[2].name, "four");
        // Size 4 shows that the final, unterminated line is read in full and not cut at the end of
        // the text.
        EXPECT_EQ(entries[2].size, 4);
    }
}

TEST(ListingParser, ANameCutByCrOrLfIsNeverARowNorIsWhatFollowsTheBreak)
{
    const std::string x = "-rw-r--r-- 1 u g 1 Jan 5 12:30 x";
    const std::string fake = "-rw-r--r-- 1 u g 9 Jan 5 12:30 passwd";
    const struct
    {
        const char *name;
        std::string text;
        std::vector<std::string> rows;
        std::vector<std::string> unreadable;
    } cases[] = {
        { "CR LF listing, a lone CR in a name", x + "\r\n" + x + "\rjunk.txt\r\n", { "x" }, { "x\uFFFDjunk.txt" } },
        { "CR LF listing, a lone LF in a name", x + "\njunk2.txt\r\n" + x + "\r\n", { "x" }, { "x\uFFFDjunk2.txt" } },
        // What follows the break looks like an entry of its own: it stays part of the cut name.
        { "CR LF listing, a line after the LF", x + "\n" + fake + "\r\n", {}, { "x\uFFFD" + fake } },
        { "CR LF listing, a name ending in CR", x + "\r\r\n" + x + "\r\n", { "x" }, { "x\uFFFD" } },
        { "LF listing, a CR in a name", x + "\rjunk.txt\n" + x + "\n", { "x" }, { "x\uFFFDjunk.txt" } },
        { "a link whose target holds LF", "lrwxrwxrwx 1 u g 3 Jan 5 12:30 up -> a\nb\r\n" + x + "\r\n", { "x" },
            { "up" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows;
        std::vector<std::string> unreadable;
        // The callbacks take a non-const ListingEntry and capture by reference, so each one only
        // records the name into the vector that matches its role.
        ftpkit::readListing(
            c.text, ftpkit::lineEndOf(c.text), nowYear, nowMonth, [&](ListingEntry &e) { rows.push_back(e.name); },
            [&](ListingEntry &e) { unreadable.push_back(e.name); });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(unreadable, c.unreadable);
        // parseListing must count exactly the rows readListing reports, leaving out the unreadable
        // entries.
        EXPECT_EQ(parseListing(c.text, nowYear, nowMonth).size(), c.rows.size());
    }
}

TEST(ListingParser, TimeFormTakesTheYearBeforeWhenTheMonthIsLater)
{
    struct Case
    {
        int nowYear, nowMonth;
        const char *month;
        int year;
    };
    // With now at month 6, "Jul" is later than now and must belong to the year before, while "Jun"
    // and "May" keep the current year; at month 1, "Dec" falls back a year.
    const Case cases[] = {
        { 2027, 1, "Dec", 2026 }, // just after new year, December is last year's
        { 2027, 1, "Jan", 2027 },
        { 2026, 12, "Dec", 2026 },
        { 2026, 12, "Jan", 2026 },
        { 2026, 6, "Jul", 2025 },
        { 2026, 6, "Jun", 2026 },
        { 2026, 6, "May", 2026 },
    };
    for (const Case &c : cases) {
        // Day 10 at 08:00 is valid in every month listed, so only the month decides the year.
        const std::string line = std::string("-rw-r--r-- 1 u g 1 ") + c.month + " 10 08:00 f";
        const auto entries = parseListing(line, c.nowYear, c.nowMonth);
        ASSERT_EQ(entries.size(), 1u) << line;
        EXPECT_EQ(entries[0].year, c.year) << c.nowYear << "-" << c.nowMonth << " " << line;
    }
    // Feb 29 shown with a time belongs to a leap year; in any other year the line is not a date.
    EXPECT_EQ(parseListing("-rw-r--r-- 1 u g 1 Feb 29 08:00 f", 2028, 3).size(), 1u);
    // Taken in year 2027, Feb 29 would not exist, so the line is rejected rather than moved to
    // another year.
    EXPECT_TRUE(parseListing("-rw-r--r-- 1 u g 1 Feb 29 08:00 f", 2027, 3).empty());
}

TEST(ListingParser, ReadsAHundredThousandLines)
{
    std::string text;
    // About 64 bytes per line are reserved so building the text does not keep reallocating.
    text.reserve(100000 * 64);
    for (int i = 0; i < 100000; ++i)
        text += "-rw-r--r--    1 ftp      ftp         " + std::to_string(i) + " Mar  5 12:30 file" + std::to_string(i)
            + ".dat\r\n";
    const auto entries = parseListing(text, nowYear, nowMonth);
    // Checking the count and the last entry's name and size shows no line is lost, merged or
    // reordered over a large input.
    ASSERT_EQ(entries.size(), 100000u);
    EXPECT_EQ(entries.back().name, "file99999.dat");
    EXPECT_EQ(entries.back().size, 99999);
}

TEST(FTPListing, GivesEachEntryItsAbsolutePath)
{
    // Passed as a QString, unlike the std::string inputs of parseListing above.
    const QString line = QStringLiteral("drwxr-xr-x 2 u g 4096 Jan 5 12:30 pub");
    const QDateTime now(QDate(2026, 6, 1), QTime(9, 0));
    const struct
    {
        QString listingPath;
        QString itemPath;
    } cases[] = {
        { QStringLiteral("/home/me"), QStringLiteral("/home/me/pub") },
        { QStringLiteral("/home/me/"), QStringLiteral("/home/me/pub") },
        { QStringLiteral("/"), QStringLiteral("/pub") },
        { QString(), QStringLiteral("/pub") },
        { QStringLiteral("relative/dir"), QStringLiteral("/pub") },
    };
    // Path() must return the listing path exactly as given; pathOf joins it with the name without
    // doubling a trailing slash, and an empty or relative listing path still gives "/pub".
    for (const auto &c : cases) {
        const ftpkit::FTPListing listing = ftpkit::FTPListing::parse(c.listingPath, line, now);
        EXPECT_EQ(listing.Path(), c.listingPath);
        ASSERT_EQ(listing.Count(), 1);
        EXPECT_EQ(listing.pathOf(listing.Item(0)), c.itemPath) << c.listingPath.toStdString();
    }
}

TEST(FTPListing, FillsItemsAndHidesDotEntries)
{
    // After "total 4", the "." and ".." lines and the "bad\xFF" line are dropped, leaving
    // .profile, docs, www, null and the last name: five items, with docs at index 1.
    const QByteArray text = "total 4\n"
                            "drwxr-xr-x 2 u g 4096 Jan 5 12:30 .\n"
                            "drwxr-xr-x 2 u g 4096 Jan 5 12:30 ..\n"
                            "-rw------- 1 u g 12 Jan 5 12:30 .profile\n"
                            "drwxr-xr-x 2 u g 4096 Jan 5 12:30 docs\n"
                            "lrwxrwxrwx 1 u g 8 Dec 24 2009 www -> /var/www\n"
                            "crw-rw-rw- 1 u g 1, 3 Jul 1 10:00 null\n"
                            "-rw-r--r-- 1 u g 3 Jan 5 12:30 bad\xFF\n"
                            "-rw-r--r-- 1 u g 3 Jan 5 12:30 caf\xC3\xA9\n";
    const QDateTime now(QDate(2026, 6, 15), QTime(9, 0, 42));
    // parseUtf8 decodes raw bytes, so a name that is not valid UTF-8 is left out.
    const ftpkit::FTPListing listing = ftpkit::FTPListing::parseUtf8(QStringLiteral("/srv"), text, now);
    ASSERT_EQ(listing.Count(), 5);

    const ftpkit::FTPListItem &docs = listing.Item(1);
    EXPECT_EQ(docs.Name, QStringLiteral("docs"));
    EXPECT_EQ(listing.pathOf(docs), QStringLiteral("/srv/docs"));
    EXPECT_EQ(docs.Size, 4096);
    EXPECT_EQ(docs.Type(), QStringLiteral("Directory"));
    EXPECT_TRUE(docs.IsDirectory());
    EXPECT_EQ(docs.LastModified, QDateTime(QDate(2026, 1, 5), QTime(12, 30)));

    const ftpkit::FTPListItem &www = listing.Item(2);
    EXPECT_TRUE(www.IsLink());
    EXPECT_EQ(listing.pathOf(www), QStringLiteral("/srv/www"));
    EXPECT_EQ(www.Name, QStringLiteral("www"));
    // A year-form date has no time, so it becomes midnight.
    EXPECT_EQ(www.LastModified, QDateTime(QDate(2009, 12, 24), QTime(0, 0)));

    const ftpkit::FTPListItem &device = listing.Item(3);
    EXPECT_TRUE(device.Type().isEmpty());
    EXPECT_FALSE(device.IsFile() || device.IsDirectory() || device.IsLink());
    // With now in month 6, the device's "Jul" is later and so falls in the year before.
    EXPECT_EQ(device.LastModified, QDateTime(QDate(2025, 7, 1), QTime(10, 0)));

    EXPECT_EQ(listing.Item(4).Name, QStringLiteral("café"));
    EXPECT_TRUE(listing.Item(4).IsFile());

    // Dropping the hidden ".profile" leaves four items, with docs moving up to the first slot,
    // while the listing path carries over unchanged.
    const ftpkit::FTPListing visible = listing.VisibleFiles();
    EXPECT_EQ(visible.Path(), QStringLiteral("/srv"));
    ASSERT_EQ(visible.Count(), 4);
    EXPECT_EQ(visible.Item(0).Name, QStringLiteral("docs"));
}

} // namespace

namespace {

// TZ is set before parsing so local-time conversion uses that zone; qunsetenv at the end clears it
// for later tests.
TEST(FTPListing, DatesAreLocalWallClockTimesAcrossDaylightSaving)
{
    // The offset from UTC is looked up once a day; on the day it changes every time is converted itself.
    qputenv("TZ", "Europe/Berlin");
    // Both Mar 29 lines fall on the same day, one before and one after the hour the offset
    // changes; the others give plain winter and summer offsets, plus a year-form summer midnight.
    const QByteArray text = "-rw-r--r-- 1 u g 1 Mar 29 01:30 before\n"
                            "-rw-r--r-- 1 u g 1 Mar 29 03:30 after\n"
                            "-rw-r--r-- 1 u g 1 Jul 14 12:00 summer\n"
                            "-rw-r--r-- 1 u g 1 Jan 14 12:00 winter\n"
                            "-rw-r--r-- 1 u g 1 Jul 14 2010 summer-midnight\n";
    const ftpkit::FTPListing listing
        = ftpkit::FTPListing::parseUtf8(QStringLiteral("/"), text, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    ASSERT_EQ(listing.Count(), 5);
    const struct
    {
        QDate date;
        QTime time;
        // Seconds east of UTC: 3600 in winter and 7200 in summer for this zone.
        int offset;
    } expected[] = {
        { QDate(2026, 3, 29), QTime(1, 30), 3600 },
        { QDate(2026, 3, 29), QTime(3, 30), 7200 },
        { QDate(2026, 7, 14), QTime(12, 0), 7200 },
        { QDate(2026, 1, 14), QTime(12, 0), 3600 },
        { QDate(2010, 7, 14), QTime(0, 0), 7200 },
    };
    for (int i = 0; i < listing.Count(); ++i) {
        const QDateTime &modified = listing.Item(i).LastModified;
        EXPECT_EQ(modified.date(), expected[i].date) << i;
        EXPECT_EQ(modified.time(), expected[i].time) << i;
        EXPECT_EQ(modified.offsetFromUtc(), expected[i].offset) << i;
        // Must equal a QDateTime built from the same date and time, which Qt reads as local time,
        // so LastModified holds local wall-clock time.
        EXPECT_EQ(modified, QDateTime(expected[i].date, expected[i].time)) << i;
    }
    qunsetenv("TZ");
}

} // namespace
