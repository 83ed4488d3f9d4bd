#pragma once

#include <QList>
#include <QString>

// A list's column-width text, as the settings keep it: comma-separated entries, each a pixel count
// ("200"), a share of the list's width ("50%"), or empty or "*" for an equal part of what is left.
// Blanks around an entry do not count. Entries past the last column are ignored; missing ones count
// as empty.
namespace ColumnWidths {

inline constexpr QLatin1String Default { "50%, 10%,20%,20%" };

// The pixel widths of `columns` columns sharing `available` pixels. No width is negative.
QList<int> resolve(const QString &text, int columns, int available);

// True when the text has an entry that depends on the list's width (a share or an equal part).
bool isRelative(const QString &text, int columns);

} // namespace ColumnWidths
