#pragma once

class SessionWin;

// Removes the remote items of the selected rows, each after its backup copy when restore is on, and records
// each removal. A link is removed itself, never what it points to.
namespace RemoveCommand {

// Asks first, unless the setting says not to; "Cancel" leaves everything as it was.
void confirm(SessionWin &session);
// The removal itself, of the rows selected now.
void remove(SessionWin &session);

} // namespace RemoveCommand
