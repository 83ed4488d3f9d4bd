#pragma once

#include <QLoggingCategory>

namespace ftpkit {

// Every command, reply and connection event of the kit, for finding out what a server does. Off unless the
// user switches it on: QT_LOGGING_RULES="tq.ftpkit.debug=true". A password never appears in it.
Q_DECLARE_LOGGING_CATEGORY(protocolLog)

} // namespace ftpkit
