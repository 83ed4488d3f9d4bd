#pragma once

#include <QString>

// The rules of the preferences window's days field (how long backups are kept): the user types at most two
// characters and the text stays within 1 to 30 while it is edited. A longer value from the settings file is
// shown whole; the limit holds only for what the user types into it.
namespace DaysField {

inline constexpr int MaxTypedLength = 2;
// What a blank field gets when the user leaves it, and what a window shows for a value it cannot show.
inline const QString DefaultDays = QStringLiteral("10");

// The text after an edit of the user turned `before` into `edited`. An edit that makes the text longer than
// two characters is refused; then a number above 30 becomes "30" and one below 1 becomes "1". An empty text
// stays empty.
QString afterEdit(const QString &before, const QString &edited);

// The text once the field has lost the keyboard focus: empty, one blank or two blanks become "10".
QString afterFocusLost(const QString &text);

} // namespace DaysField
