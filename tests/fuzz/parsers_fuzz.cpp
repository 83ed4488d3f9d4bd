// Feeds arbitrary bytes to the listing and reply parsers and checks what they promise about their output.
#include "ftpkit/ListingParser.h"
#include "ftpkit/ReplyParser.h"
#include "ftpkit/Utf8.h"

#include <cstdlib>
#include <string_view>

using namespace ftpkit;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzListing(std::string_view text)
{
    for (const ListingEntry &entry : parseListing(text, 2026, 1 + int(text.size() % 12))) {
        check(!entry.name.empty() && entry.name != "." && entry.name != "..");
        check(entry.name.find('/') == std::string::npos && entry.name.find('\0') == std::string::npos);
        check(utf8::isValid(entry.name) && utf8::isValid(entry.linkTarget));
        check(entry.name.find_first_of("\r\n") == std::string::npos);
        check(entry.month >= 1 && entry.month <= 12 && entry.day >= 1 && entry.day <= 31);
        check(entry.hour >= 0 && entry.hour <= 23 && entry.minute >= 0 && entry.minute <= 59);
        check(entry.size >= 0 && entry.size <= ListingEntry::MaxSize);
    }
}

void fuzzReplies(std::string_view bytes)
{
    // Small limits so the fuzzer reaches them; the bytes are fed in two reads cut where the first byte says.
    constexpr size_t maxLine = 200;
    constexpr size_t maxReply = 2000;
    ReplyParser parser(maxLine, maxReply);
    std::vector<ReplyParser::Reply> replies;
    const size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
    if (parser.feed(bytes.substr(0, cut), replies))
        parser.feed(bytes.substr(cut), replies);
    for (const ReplyParser::Reply &reply : replies) {
        check(reply.code >= 0 && reply.code <= 999);
        check(utf8::isValid(reply.text));
        // Replacement characters may triple an invalid byte; nothing else makes a reply grow.
        check(reply.text.size() <= 3 * (maxReply + 4));
    }
    check(utf8::isValid(utf8::sanitized(bytes)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    fuzzListing(bytes);
    fuzzReplies(bytes);
    return 0;
}
