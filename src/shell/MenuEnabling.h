#pragma once

#include <optional>

class MenuBar1;
class SessionWin;
struct SessionCommands;

// What one enabling pass reads of the front session window.
struct FrontSession
{
    // A sheet or a dialog of the session waits for the user.
    bool sheetShown = false;
    bool selectedCell = false;
    int backupRows = 0;
    bool busy = false;
    // The session's commands, whose enabled state the Remote and Restore entries take.
    const SessionCommands *commands = nullptr;
};

namespace MenuEnabling {

// The window the keyboard goes to when it is a visible session window (also while one of its sheets has
// the keyboard); the session commands act on it alone.
SessionWin *frontSessionWindow();

// What the pass reads of that window; nothing without one. The window's commands are brought up to date
// first, so the menus and their keys follow a selection or a listing made since its last tick.
std::optional<FrontSession> frontSession();

// The program's rules for one pass, after the pass has reset every entry by its AutoEnable: the
// application commands always; Save As and Save Connection with a visible session window in front; the
// Remote and Restore entries only while no sheet waits on it, each entry of a session command enabled as
// that command is.
void apply(MenuBar1 &bar, const std::optional<FrontSession> &front);

} // namespace MenuEnabling
