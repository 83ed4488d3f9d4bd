#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftpkit {

// The texts of commands and replies that open a data connection or that a command must not hold.

// The port named by a reply to PASV ("227 ... (h1,h2,h3,h4,p1,p2)") or EPSV ("229 ... (|||port|)").
// The address of a PASV reply is never used: data connections go to the control connection's peer.
std::optional<std::uint16_t> passivePort(std::string_view replyText);

// The command that names our data listener to the server in active mode, from its address as text:
// "PORT" with "h1,h2,h3,h4,p1,p2" for an IPv4 address (an IPv4-mapped IPv6 one included), "EPRT" with
// "|2|address|port|" for any other IPv6 address. None for text that is no address.
struct PortCommand
{
    std::string command;
    std::string argument;
};
std::optional<PortCommand> portCommand(std::string_view address, std::uint16_t port);

// True when a command argument holds CR, LF or NUL: it would end the command early and start another.
bool breaksCommandLine(std::u16string_view argument);

} // namespace ftpkit
