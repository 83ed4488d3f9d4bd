#include "ftpkit/TransferText.h"

#include <array>
#include <charconv>

namespace ftpkit {

void NetworkToLocalText::convert(std::string_view block, std::string &out)
{
    out.reserve(out.size() + block.size() + 1);
    for (char c : block) {
        if (m_pendingCR) {
            m_pendingCR = false;
            if (c != '\n')
                out.push_back('\r');
        }
        if (c == '\r')
            m_pendingCR = true;
        else
            out.push_back(c);
    }
}

void NetworkToLocalText::finish(std::string &out)
{
    if (m_pendingCR)
        out.push_back('\r');
    m_pendingCR = false;
}

void LocalToNetworkText::convert(std::string_view block, std::string &out)
{
    out.reserve(out.size() + block.size() + block.size() / 16);
    for (char c : block) {
        if (c == '\n' && !m_lastWasCR)
            out.push_back('\r');
        out.push_back(c);
        m_lastWasCR = c == '\r';
    }
}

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

} // namespace ftpkit
