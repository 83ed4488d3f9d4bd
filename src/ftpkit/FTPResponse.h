#pragma once

#include <QString>

namespace ftpkit {

// One server reply, complete (a multi-line reply is delivered when its final line has come).
struct FTPResponse
{
    int Code = 0; // the first three characters when numeric, else 0
    QString Text; // as the user sees it: code, blank and message; or the message alone when Code is 0
};

} // namespace ftpkit
