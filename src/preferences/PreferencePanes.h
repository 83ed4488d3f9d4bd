#pragma once

#include <QLatin1String>
#include <QPixmap>
#include <QString>
#include <array>

// One pane of the preferences window: its toolbar button, the caption that also titles the window, its
// picture, and the height of the content area while it shows.
struct PreferencePane
{
    int index;
    QLatin1String buttonName;
    QLatin1String caption;
    QPixmap (*icon)();
    int height;
};

namespace PreferencePanes {

enum Index { General = 0, Restore = 1, Network = 2, Advanced = 3 };

// In toolbar order; the index is the page of the window's page panel.
extern const std::array<PreferencePane, 4> all;

// The pane whose button has that name, letter case ignored; nullptr for any other name.
const PreferencePane *byButtonName(const QString &name);

} // namespace PreferencePanes
