#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftpkit {

// TYPE A line ends: CRLF on the wire, LF in local files. Each converter keeps the one byte of state that a
// line end split across two blocks needs, so blocks can be converted as they stream.
class NetworkToLocalText
{
public:
    // Appends the converted block to out.
    void convert(std::string_view block, std::string &out);
    // The text has ended: a CR held back at the end of the last block is kept as it was.
    void finish(std::string &out);

private:
    bool m_pendingCR = false;
};

class LocalToNetworkText
{
public:
    void convert(std::string_view block, std::string &out);

private:
    bool m_lastWasCR = false;
};

// The port named by a reply to PASV ("227 ... (h1,h2,h3,h4,p1,p2)") or EPSV ("229 ... (|||port|)").
// The address of a PASV reply is never used: data connections go to the control connection's peer.
std::optional<std::uint16_t> passivePort(std::string_view replyText);

// True when a command argument holds CR, LF or NUL: it would end the command early and start another.
bool breaksCommandLine(std::u16string_view argument);

} // namespace ftpkit
