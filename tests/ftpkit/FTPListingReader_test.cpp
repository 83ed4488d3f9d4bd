/*
 * Checks that FTPListingReader, fed a listing's bytes in blocks through add and read out with
 * finish, gives what FTPListing::parseUtf8 gives for the same bytes whole, and how it behaves at
 * its edges. The shared listing and the fixed now feed most tests, and summary turns a result into
 * one string per entry so two results compare in a single check. The tests cover splits at every
 * byte, entries kept apart as unreadable, a converter handed whole lines, an LF whose meaning
 * waits on the line end, and the three limits at which reading stops.
 */
#include "ftpkit/FTPListingReader.h"

#include <gtest/gtest.h>

namespace {

// Handed to every reader and parse as their present time, so results never depend on the clock
// when the tests run.
const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));

// Lines ending in CR LF, an invalid UTF-8 line and a name cut by LF between, a link, and a last line with no
// line end.
const QByteArray listing = QByteArrayLiteral("total 12\r\n"
                                             "-rw-r--r-- 1 a b 10 Jan 5 12:30 first.txt\r\n"
                                             "drwxr-xr-x 2 a b 4096 Jan 5 2024 r\xc3\xa9sum\xc3\xa9\r\n"
                                             "-rw-r--r-- 1 a b 11 Jan 5 12:30 bad\xff.txt\r\n"
                                             "-rw-r--r-- 1 a b 11 Jan 5 12:30 first.txt\ncut\r\n"
                                             "lrwxrwxrwx 1 a b 4 Feb 1 09:00 link -> first.txt\r\n"
                                             "-rw-r--r-- 1 a b 12 Mar 3 2025 last name.bin");

// One line per entry of items(): type, full path from pathOf, size and time to the minute, e.g.
// "File /pub/last name.bin 12 2025-03-03 00:00".
QStringList summary(const ftpkit::FTPListing &result)
{
    QStringList lines;
    for (const ftpkit::FTPListItem &item : result.items())
        lines << item.Type() + QLatin1Char(' ') + result.pathOf(item) + QLatin1Char(' ') + QString::number(item.Size)
                + QLatin1Char(' ') + item.LastModified.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return lines;
}

TEST(FTPListingReader, AnySplitOfTheBytesGivesTheSameListing)
{
    const QStringList whole = summary(ftpkit::FTPListing::parseUtf8(QStringLiteral("/pub"), listing, now));
    // Of the six entry lines, the two unreadable ones are kept out of items, leaving four; an
    // entry dated with a year gets 00:00, and the last line counts without a line end.
    ASSERT_EQ(whole.size(), 4);
    EXPECT_EQ(whole.at(1).toStdString(),
        QStringLiteral("Directory /pub/r\u00e9sum\u00e9 4096 2024-01-05 00:00").toStdString());
    EXPECT_EQ(whole.at(3).toStdString(), QStringLiteral("File /pub/last name.bin 12 2025-03-03 00:00").toStdString());

    // Two blocks split at every byte (a CR LF pair and a UTF-8 sequence among them), then one byte a block.
    for (qsizetype split = 0; split <= listing.size(); ++split) {
        ftpkit::FTPListingReader reader(QStringLiteral("/pub"), now);
        reader.add(QByteArrayView(listing).first(split));
        reader.add(QByteArrayView(listing).sliced(split));
        EXPECT_EQ(summary(reader.finish()), whole) << "split at " << split;
    }
    ftpkit::FTPListingReader reader(QStringLiteral("/pub"), now);
    for (char byte : listing)
        reader.add(QByteArrayView(&byte, 1));
    EXPECT_EQ(summary(reader.finish()), whole);
}

TEST(FTPListingReader, KeepsEntriesNoCommandCanNameApart)
{
    const ftpkit::FTPListing result = ftpkit::FTPListing::parseUtf8(QStringLiteral("/pub"), listing, now);
    // The invalid byte and the LF inside a name of this CR LF listing each come out as U+FFFD in
    // the name.
    EXPECT_EQ(result.Count(), 4);
    ASSERT_EQ(result.unreadable().size(), 2);
    EXPECT_EQ(result.pathOf(result.unreadable().at(0)), QStringLiteral("/pub/bad\ufffd.txt"));
    EXPECT_TRUE(result.unreadable().at(0).IsFile());
    EXPECT_EQ(result.pathOf(result.unreadable().at(1)), QStringLiteral("/pub/first.txt\ufffdcut"));
    // The unreadable entries are still there after VisibleFiles.
    EXPECT_EQ(result.VisibleFiles().unreadable().size(), 2);
}

TEST(FTPListingReader, ConvertsWholeLinesOfAnotherEncoding)
{
    const QByteArray latin1 = QByteArrayLiteral("-rw-r--r-- 1 a b 10 Jan 5 12:30 caf\xe9.txt\r\n"
                                                "-rw-r--r-- 1 a b 20 Jan 5 12:30 na\xefve.txt\r\n");
    QList<QByteArray> seen;
    // The converter records each block it is given and reads it as Latin-1 into UTF-8.
    ftpkit::FTPListingReader reader(QStringLiteral("/"), now, [&](QByteArrayView lines) {
        seen << lines.toByteArray();
        return QString::fromLatin1(lines).toUtf8();
    });
    // Seven-byte blocks cut both lines in the middle, so the check below shows the reader holds
    // bytes back until a line is whole.
    for (qsizetype at = 0; at < latin1.size(); at += 7)
        reader.add(QByteArrayView(latin1).sliced(at, std::min<qsizetype>(7, latin1.size() - at)));
    const ftpkit::FTPListing result = reader.finish();
    ASSERT_EQ(result.Count(), 2);
    EXPECT_EQ(result.Item(0).Name, QStringLiteral("caf\u00e9.txt"));
    EXPECT_EQ(result.Item(1).Name, QStringLiteral("na\u00efve.txt"));
    for (const QByteArray &lines : seen)
        EXPECT_TRUE(lines.endsWith("\r\n")) << lines.toStdString();
}

TEST(FTPListingReader, ALineFedListingWaitsForItsLineEndToBeKnown)
{
    // Until a CR LF or a line's limit of text has come, an LF may be inside a name of a CR LF listing.
    const QByteArray crlf = "-rw-r--r-- 1 a b 1 Jan 5 12:30 x\n-rw-r--r-- 1 a b 9 Jan 5 12:30 passwd\r\n";
    const QByteArray lf = "-rw-r--r-- 1 a b 1 Jan 5 12:30 x\n-rw-r--r-- 1 a b 9 Jan 5 12:30 passwd\n";
    // The same two entries give no rows when a later CR LF shows the first LF lies inside a name,
    // and two rows when every line ends in LF.
    for (const auto &[text, rows] : { std::pair { crlf, 0 }, std::pair { lf, 2 } }) {
        ftpkit::FTPListingReader reader(QStringLiteral("/"), now);
        for (char byte : text)
            reader.add(QByteArrayView(&byte, 1));
        EXPECT_EQ(reader.finish().Count(), rows) << text.toStdString();
    }
    // An LF listing longer than a line's limit is read as it comes.
    ftpkit::FTPListingReader reader(QStringLiteral("/"), now, {}, { 100, 1 << 20, 1 << 20 });
    const QByteArray entry = "-rw-r--r-- 1 a b 1 Jan 5 12:30 name\n";
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(reader.add(entry)) << reader.errorText().toStdString();
    EXPECT_EQ(reader.finish().Count(), 10);
}

TEST(FTPListingReader, StopsAtItsLimitsAndKeepsWhatCameBefore)
{
    const QByteArray entry = "-rw-r--r-- 1 a b 10 Jan 5 12:30 name.txt\r\n";
    const struct
    {
        const char *name;
        ftpkit::ListingLimits limits;
        QByteArray block; // sent again and again
        const char *error;
    } cases[] = {
        { "a line without its end", { 100, 1 << 20, 1 << 20 }, QByteArray(30, 'x'),
            "The server sent a listing line that is too long." },
        { "a whole text beyond its limit", { 100, 1000, 1 << 20 }, "total 0\r\n",
            "The server sent a listing that is too long." },
        { "entries beyond what may be held", { 100, 1 << 20, 4000 }, entry,
            "The server sent a listing that is too long." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ftpkit::FTPListingReader reader(QStringLiteral("/"), now, {}, c.limits);
        ASSERT_TRUE(reader.add(entry));
        int blocks = 0;
        // The cap of 100000 blocks ends the loop if a limit never trips, and the error check below
        // then fails.
        while (reader.add(c.block) && ++blocks < 100000) { }
        EXPECT_EQ(reader.errorText().toStdString(), c.error);
        // Once a limit is hit, add refuses everything after it, yet finish still gives the entry
        // that came first.
        EXPECT_FALSE(reader.add(entry)); // nothing more is read
        const ftpkit::FTPListing listing = reader.finish();
        EXPECT_GE(listing.Count(), 1);
        EXPECT_EQ(listing.Item(0).Name, QStringLiteral("name.txt"));
    }
}

} // namespace
