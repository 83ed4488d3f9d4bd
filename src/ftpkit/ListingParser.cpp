#include "ftpkit/ListingParser.h"

#include "ftpkit/SafeName.h"
#include "ftpkit/Utf8.h"

#include <array>

namespace ftpkit {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A number made only of digits, at most `maxDigits` of them.
bool readNumber(std::string_view s, size_t maxDigits, int &out)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    int value = 0;
    for (char c : s) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// 1..12 for a month's three-letter English name, else 0.
int monthNumber(std::string_view s)
{
    static constexpr std::array<std::string_view, 12> names
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (s.size() != 3 || isDigit(s[0]))
        return 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoringCase(s, names[i]))
            return int(i) + 1;
    }
    return 0;
}

bool isValidDate(int year, int month, int day)
{
    static constexpr std::array<int, 12> lengths = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "H:MM" or "HH:MM" of a 24-hour clock.
bool readClock(std::string_view s, int &hour, int &minute)
{
    const size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || s.size() - colon != 3)
        return false;
    return readNumber(s.substr(0, colon), 2, hour) && readNumber(s.substr(colon + 1), 2, minute) && hour <= 23
        && minute <= 59;
}

// `value` followed by one more digit, as a byte count held at ListingEntry::MaxSize.
std::int64_t appendDigit(std::int64_t value, char digit)
{
    const int d = digit - '0';
    if (value > (ListingEntry::MaxSize - d) / 10)
        return ListingEntry::MaxSize;
    return value * 10 + d;
}

// The digits at the start of a field as a byte count; 0 when it starts with none.
std::int64_t leadingNumber(std::string_view s)
{
    std::int64_t value = 0;
    for (char c : s) {
        if (!isDigit(c))
            break;
        value = appendDigit(value, c);
    }
    return value;
}

struct Field
{
    size_t begin;
    size_t end;
};

bool isBlank(char c)
{
    return c == ' ';
}
bool isWhite(char c)
{
    return c == ' ' || c == '\t';
}

// The first fields of a line, split at runs of separators. Only the head of a line is looked at for dates;
// the name after them is taken from the line itself, with its own blanks.
template<bool (*isSeparator)(char), size_t N> size_t splitHead(std::string_view line, std::array<Field, N> &fields)
{
    size_t count = 0;
    size_t pos = 0;
    const size_t size = line.size();
    while (count < N) {
        while (pos < size && isSeparator(line[pos]))
            ++pos;
        if (pos == size)
            break;
        const size_t begin = pos;
        while (pos < size && !isSeparator(line[pos]))
            ++pos;
        fields[count++] = { begin, pos };
    }
    return count;
}

// Unix long form: permissions, [link count], owner, [group], size, month, day, time or year, name.
bool readUnixLine(std::string_view line, int nowYear, int nowMonth, ListingEntry &entry)
{
    std::array<Field, 16> fields;
    const size_t count = splitHead<isBlank>(line, fields);
    const auto text = [&](size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };

    // The date is the first month name that is followed by a real day and a time or year and then a name,
    // so an owner or group named like a month is passed over.
    for (size_t i = 1; i + 2 < count; ++i) {
        const int month = monthNumber(text(i));
        int day = 0;
        if (month == 0 || !readNumber(text(i + 1), 2, day))
            continue;
        const std::string_view when = text(i + 2);
        int year = 0;
        int hour = 0;
        int minute = 0;
        if (readClock(when, hour, minute)) {
            year = month > nowMonth ? nowYear - 1 : nowYear;
        } else if (!readNumber(when, 4, year) || when.size() != 4) {
            continue;
        }
        if (!isValidDate(year, month, day))
            continue;
        // One blank ends the time or year; every character after it belongs to the name.
        const size_t nameBegin = fields[i + 2].end + 1;
        if (nameBegin >= line.size())
            return false;
        entry.size = leadingNumber(text(i - 1));
        entry.year = year;
        entry.month = month;
        entry.day = day;
        entry.hour = hour;
        entry.minute = minute;
        switch (lower(line[0])) {
        case '-':
            entry.kind = ListingEntry::Kind::File;
            break;
        case 'd':
            entry.kind = ListingEntry::Kind::Directory;
            break;
        case 'l':
            entry.kind = ListingEntry::Kind::Link;
            break;
        default:
            entry.kind = ListingEntry::Kind::Other;
        }
        std::string_view name = line.substr(nameBegin);
        if (entry.kind == ListingEntry::Kind::Link) {
            const size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos) {
                entry.linkTarget.assign(name.substr(arrow + 4));
                name = name.substr(0, arrow);
            }
        }
        entry.name.assign(name);
        return true;
    }
    return false;
}

// The size of a DOS line: digits, perhaps grouped with "," or ".".
bool readGroupedNumber(std::string_view s, std::int64_t &out)
{
    if (s.empty() || !isDigit(s.front()) || !isDigit(s.back()))
        return false;
    std::int64_t value = 0;
    for (char c : s) {
        if (isDigit(c))
            value = appendDigit(value, c);
        else if (c != ',' && c != '.')
            return false;
    }
    out = value;
    return true;
}

// "MM-DD-YY" or "MM-DD-YYYY".
bool readDosDate(std::string_view s, int &year, int &month, int &day)
{
    const size_t first = s.find('-');
    const size_t second = first == std::string_view::npos ? first : s.find('-', first + 1);
    if (second == std::string_view::npos)
        return false;
    if (!readNumber(s.substr(0, first), 2, month) || !readNumber(s.substr(first + 1, second - first - 1), 2, day)
        || !readNumber(s.substr(second + 1), 4, year))
        return false;
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    return isValidDate(year, month, day);
}

// "HH:MM" followed by "AM" or "PM", or "HH:MM" of a 24-hour clock.
bool readDosTime(std::string_view s, int &hour, int &minute)
{
    if (s.size() > 2) {
        const std::string_view suffix = s.substr(s.size() - 2);
        const bool am = equalsIgnoringCase(suffix, "AM");
        const bool pm = equalsIgnoringCase(suffix, "PM");
        if (am || pm) {
            if (!readClock(s.substr(0, s.size() - 2), hour, minute) || hour < 1 || hour > 12)
                return false;
            hour = hour % 12 + (pm ? 12 : 0);
            return true;
        }
    }
    return readClock(s, hour, minute);
}

// DOS form: date, time, size or "<DIR>", name.
bool readDosLine(std::string_view line, ListingEntry &entry)
{
    static constexpr std::string_view white = " \t";
    std::array<Field, 3> fields;
    if (splitHead<isWhite>(line, fields) < 3)
        return false;
    const auto text = [&](size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };
    if (!readDosDate(text(0), entry.year, entry.month, entry.day) || !readDosTime(text(1), entry.hour, entry.minute))
        return false;
    if (equalsIgnoringCase(text(2), "<DIR>")) {
        entry.kind = ListingEntry::Kind::Directory;
        entry.size = 0;
    } else if (readGroupedNumber(text(2), entry.size)) {
        entry.kind = ListingEntry::Kind::File;
    } else {
        return false;
    }
    const size_t nameBegin = line.find_first_not_of(white, fields[2].end);
    const size_t nameEnd = line.find_last_not_of(white);
    if (nameBegin == std::string_view::npos)
        return false;
    entry.name.assign(line.substr(nameBegin, nameEnd + 1 - nameBegin));
    return true;
}

// A name no command can carry, as a report may show it: U+FFFD for each bad byte, CR and LF.
std::string shown(std::string_view name)
{
    std::string out;
    for (char c : utf8::sanitized(name)) {
        if (c == '\r' || c == '\n')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

bool readLine(std::string_view line, int nowYear, int nowMonth, ListingEntry &entry)
{
    switch (lower(line[0])) {
    case 'b':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
    case '-':
        if (!readUnixLine(line, nowYear, nowMonth, entry))
            return false;
        break;
    default:
        if (!isDigit(line[0]) || !readDosLine(line, entry))
            return false;
    }
    // Other names would make a command act on the folder itself, its parent or another folder's file.
    return isSafeName(entry.name);
}

} // namespace

LineEnd lineEndOf(std::string_view start)
{
    return start.find("\r\n") != std::string_view::npos ? LineEnd::CrLf : LineEnd::Lf;
}

void readListing(std::string_view text, LineEnd lineEnd, int nowYear, int nowMonth,
    const std::function<void(ListingEntry &)> &take, const std::function<void(ListingEntry &)> &unreadable)
{
    const std::string_view end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    ListingEntry entry;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t stop = text.find(end, pos);
        if (stop == std::string_view::npos)
            stop = text.size();
        const std::string_view line = text.substr(pos, stop - pos);
        pos = stop + end.size();
        if (line.empty())
            continue;
        entry.linkTarget.clear();
        if (!readLine(line, nowYear, nowMonth, entry))
            continue;
        const bool cut = line.find_first_of("\r\n") != std::string_view::npos;
        if (!cut && utf8::isValid(line)) {
            take(entry);
        } else if (unreadable) {
            entry.name = shown(entry.name);
            entry.linkTarget = shown(entry.linkTarget);
            unreadable(entry);
        }
    }
}

std::vector<ListingEntry> parseListing(std::string_view text, int nowYear, int nowMonth)
{
    std::vector<ListingEntry> entries;
    readListing(
        text, lineEndOf(text), nowYear, nowMonth, [&](ListingEntry &entry) { entries.push_back(std::move(entry)); });
    return entries;
}

} // namespace ftpkit
