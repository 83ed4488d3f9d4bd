#pragma once

#include <string_view>

namespace ftpkit {

// True when a name can be one component of a path, local or remote: not empty, ".", "..", and holding
// neither "/" nor NUL, so that it can neither climb out of its folder nor reach into another.
inline bool isSafeName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace ftpkit
