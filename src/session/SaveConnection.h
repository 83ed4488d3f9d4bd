#pragma once

class Session;

// Save Connection: the session's connection details, as Start was given them, written as a desktop link
// file where the user says in a save dialog.
namespace SaveConnection {

// The dialog and any message open on the session's window.
void save(Session &session);

} // namespace SaveConnection
