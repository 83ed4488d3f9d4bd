#pragma once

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

} // namespace ftpkit
