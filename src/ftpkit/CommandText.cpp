#include "ftpkit/CommandText.h"

#include <array>
#include <charconv>

namespace ftpkit {

namespace {

std::optional<std::uint16_t> epsvPort(std::string_view text)
{
    const auto open = text.find('(');
    if (open == std::string_view::npos || open + 4 > text.size())
        return std::nullopt;
    const char delimiter = text[open + 1];
    if (text[open + 2] != delimiter || text[open + 3] != delimiter)
        return std::nullopt;
    const auto begin = open + 4;
    const auto end = text.find(delimiter, begin);
    if (end == std::string_view::npos || end == begin)
        return std::nullopt;
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
    if (ec != std::errc() || ptr != text.data() + end || value == 0 || value > 65535)
        return std::nullopt;
    return std::uint16_t(value);
}

std::optional<std::uint16_t> pasvPort(std::string_view text)
{
    // Six comma-separated numbers, the first of them right after the first digit that follows the code.
    const auto start = text.find_first_of("0123456789", text.size() > 3 ? 4 : 0);
    if (start == std::string_view::npos)
        return std::nullopt;
    std::array<unsigned, 6> numbers {};
    const char *p = text.data() + start;
    const char *end = text.data() + text.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto [ptr, ec] = std::from_chars(p, end, numbers[i]);
        if (ec != std::errc() || numbers[i] > 255)
            return std::nullopt;
        p = ptr;
        if (i + 1 < numbers.size()) {
            if (p == end || *p != ',')
                return std::nullopt;
            ++p;
        }
    }
    const unsigned port = numbers[4] * 256 + numbers[5];
    if (port == 0)
        return std::nullopt;
    return std::uint16_t(port);
}

// Four numbers of 0 to 255 joined by ".", and nothing else.
std::optional<std::array<unsigned, 4>> dottedQuad(std::string_view text)
{
    std::array<unsigned, 4> numbers {};
    const char *p = text.data();
    const char *end = text.data() + text.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        const auto [ptr, ec] = std::from_chars(p, end, numbers[i]);
        if (ec != std::errc() || ptr == p || numbers[i] > 255)
            return std::nullopt;
        p = ptr;
    }
    if (p != end)
        return std::nullopt;
    return numbers;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::uint16_t> passivePort(std::string_view replyText)
{
    if (replyText.substr(0, 3) == "229")
        return epsvPort(replyText);
    if (replyText.substr(0, 3) == "227")
        return pasvPort(replyText);
    return std::nullopt;
}

bool breaksCommandLine(std::u16string_view argument)
{
    return argument.find_first_of(u"\r\n", 0) != std::u16string_view::npos
        || argument.find(u'\0') != std::u16string_view::npos;
}

std::optional<PortCommand> portCommand(std::string_view address, std::uint16_t port)
{
    constexpr std::string_view mapped = "::ffff:";
    const std::string_view v4 = startsWithIgnoringCase(address, mapped) ? address.substr(mapped.size()) : address;
    if (const auto numbers = dottedQuad(v4)) {
        std::string argument;
        for (unsigned number : *numbers)
            argument += std::to_string(number) + ',';
        argument += std::to_string(port >> 8) + ',' + std::to_string(port & 0xff);
        return PortCommand { "PORT", argument };
    }
    if (address.find(':') == std::string_view::npos || address.find('|') != std::string_view::npos)
        return std::nullopt;
    return PortCommand { "EPRT", "|2|" + std::string(address) + '|' + std::to_string(port) + '|' };
}

} // namespace ftpkit
