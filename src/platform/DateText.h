#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// The one conversion of a date and time to text, used everywhere the program shows or stores one
// (backup records, backup folder names, the release date). Local time; never a "/", so the text is
// also a valid file name.
QString dateText(const QDateTime &when);

} // namespace platform
