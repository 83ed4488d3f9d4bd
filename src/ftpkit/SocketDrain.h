#pragma once

#include <optional>

namespace ftpkit {

// Reads and drops whatever a connection whose sending side we ended still brings. Closing it with bytes
// unread would make the kernel reset it, and the server lose what it had not read yet.
// Empty while more may come; then 0 for the server's orderly end, or the errno of its reset.
std::optional<int> drainUntilClosed(int descriptor);

} // namespace ftpkit
