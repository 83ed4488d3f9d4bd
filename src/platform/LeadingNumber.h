#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace platform {

// The number at the start of a text, as every count and port in the data files is read: blanks and
// tabs are skipped, then one optional "+" or "-", then decimal digits up to the first other
// character. No digits gives 0; a value beyond the int range is clamped to it.
int leadingNumber(std::string_view text);
int leadingNumber(const QString &text);

// The same reading for a number that must be held exactly (a version): nothing when it lies beyond the
// int range.
std::optional<int> leadingNumberInRange(std::string_view text);

} // namespace platform
