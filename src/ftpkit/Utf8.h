#pragma once

#include <string>
#include <string_view>

namespace ftpkit::utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, so the result is always valid UTF-8.
std::string sanitized(std::string_view bytes);

} // namespace ftpkit::utf8
