#pragma once

#include <QFileDevice>
#include <QString>
#include <cstring>

namespace ftpkit {

// Why a call on a local file failed, from the errno read straight after it. QFileDevice often knows only
// "Unknown error": a write the disk took in part and then refused (a full disk, a file-size limit) sets none.
inline QString localFileError(int error, const QFileDevice &file)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

} // namespace ftpkit
