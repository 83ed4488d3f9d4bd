#include "ftpkit/SocketDrain.h"

#include <cerrno>
#include <sys/socket.h>

namespace ftpkit {

std::optional<int> drainUntilClosed(int descriptor)
{
    char sink[4096];
    ssize_t n = 0;
    while ((n = ::recv(descriptor, sink, sizeof sink, MSG_DONTWAIT)) > 0) { }
    if (n == 0)
        return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return std::nullopt;
    return errno;
}

} // namespace ftpkit
