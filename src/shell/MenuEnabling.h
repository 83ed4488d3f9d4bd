#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class MenuBar1;
class SessionWin;

// What one enabling pass reads of the front session window.
struct FrontSession
{
    bool selectedCell = false;
    int backupRows = 0;
    bool busy = false;
    // The toolbar's items in order: name and enabled state.
    QList<std::pair<QString, bool>> toolbarItems;
};

namespace MenuEnabling {

// The front window when it is a visible session window; the session commands act on it alone.
SessionWin *frontSessionWindow();

// What the pass reads of that window; nothing without one.
std::optional<FrontSession> frontSession();

// The program's rules for one pass, after the pass has reset every entry by its AutoEnable: the
// application commands always; Save As, Save Connection, the Remote and Restore entries only with a
// visible session window in front, the toolbar's entries copying its buttons.
void apply(MenuBar1 &bar, const std::optional<FrontSession> &front);

} // namespace MenuEnabling
