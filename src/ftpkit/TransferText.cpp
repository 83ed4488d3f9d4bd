#include "ftpkit/TransferText.h"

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

} // namespace ftpkit
