#pragma once

#include <QtGlobal>

namespace ftpkit {

// The most one turn of the event loop moves on a data connection, a few milliseconds of work: a server that
// fills or empties the connection as fast as we go never holds the window. What is left waits for the next
// turn.
constexpr qint64 turnBudget = 512 * 1024;

} // namespace ftpkit
