#pragma once

class SessionWin;

// Save Connection: the session's connection details, as Start was given them, written as a desktop link
// file where the user says in a save dialog.
namespace SaveConnection {

void save(SessionWin &session);

} // namespace SaveConnection
