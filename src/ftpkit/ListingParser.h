#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ftpkit {

// One entry read from a LIST reply, before it becomes an FTPListItem.
struct ListingEntry
{
    enum class Kind : std::uint8_t { File, Directory, Link, Other };

    // The largest size an entry carries (32 PiB, what FTPListItem::Size holds): a larger listed number reads
    // as this, never as a wrapped or negative one.
    static constexpr std::int64_t MaxSize = (std::int64_t(1) << 55) - 1;

    std::string name; // valid UTF-8; never empty, ".", "..", and never holding "/" or NUL
    std::string linkTarget; // for a link: the text after " -> "
    std::int64_t size = 0; // bytes, 0..MaxSize
    Kind kind = Kind::Other;
    int year = 0;
    int month = 1; // 1..12
    int day = 1; // valid for the month and year
    int hour = 0;
    int minute = 0;
};

// How a listing's lines end. A name may hold CR or LF, and a listing line is cut there, so a line end alone
// cannot say where a line ends: "x\njunk.txt" would read as an entry "x" (another, real item) and a line
// "junk.txt". Servers end every line of a listing alike, so the listing's own line end decides:
// - CR LF (what the protocol's text type asks for, and what real servers send): only CR LF ends a line. A
//   line holding a lone CR or LF carries a name cut by it; that entry is unreadable, never a row, and the
//   text after the break stays in the same line, so it cannot become an entry of its own either.
// - LF alone (a listing with no CR LF at all): LF ends a line; a line holding a CR carries a cut name.
// A name holding CR LF itself cannot be told from two lines in any listing: that is beyond what the
// listing can carry.
enum class LineEnd : std::uint8_t { CrLf, Lf };

// CR LF when `start` holds one, else LF. A CR LF listing shows one within any of its lines' length.
LineEnd lineEndOf(std::string_view start);

// Reads the text of a LIST reply (UTF-8) in the Unix long form ("drwxr-xr-x 2 owner group 4096 Jan 5 12:30
// pub") and the DOS form ("04-01-09 02:15PM 1234 report.txt"). Lines that are neither, that are not valid
// UTF-8, or that name no usable entry are skipped. Entries showing a time instead of a year take the year of
// `nowYear`, or the year before when their month is later than `nowMonth`. The line end is lineEndOf(text).
std::vector<ListingEntry> parseListing(std::string_view text, int nowYear, int nowMonth);

// The same, handing each entry to `take` as it is read, so a long listing needs no second copy. The entry
// is reused for the next line: `take` may move from it. An entry whose line is not valid UTF-8 or holds a
// name cut by CR or LF goes to `unreadable` instead, when given, with U+FFFD for each bad byte, CR and LF
// of its texts: no command can name it, but a caller that must not pass over it in silence can say which
// it was.
void readListing(std::string_view text, LineEnd lineEnd, int nowYear, int nowMonth,
    const std::function<void(ListingEntry &)> &take, const std::function<void(ListingEntry &)> &unreadable = {});

} // namespace ftpkit
