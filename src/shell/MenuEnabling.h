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
    // A sheet or a dialog of the session waits for the user.
    bool sheetShown = false;
    bool selectedCell = false;
    int backupRows = 0;
    bool busy = false;
    // The toolbar's items in order: name and enabled state.
    QList<std::pair<QString, bool>> toolbarItems;
};

namespace MenuEnabling {

// The window the keyboard goes to when it is a visible session window (also while one of its sheets has
// the keyboard); the session commands act on it alone.
SessionWin *frontSessionWindow();

// What the pass reads of that window; nothing without one.
std::optional<FrontSession> frontSession();

// The program's rules for one pass, after the pass has reset every entry by its AutoEnable: the
// application commands always; Save As and Save Connection with a visible session window in front; the
// Remote and Restore entries only while no sheet waits on it, the toolbar's entries copying its buttons.
void apply(MenuBar1 &bar, const std::optional<FrontSession> &front);

} // namespace MenuEnabling
