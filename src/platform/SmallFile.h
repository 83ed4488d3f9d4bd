#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The bytes of a file the user handed the program from anywhere: only a regular file no larger than
// limit is read (a pipe would never end). Nothing otherwise, or when it cannot be read.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit);

} // namespace platform
