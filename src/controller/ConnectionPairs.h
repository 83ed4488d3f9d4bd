#pragma once

#include "connect/ConnectionDetails.h"

#include <QString>
#include <optional>

class ConnectWin;
class SessionWin;

// How the windows of a connection pair find each other: by identifier, walking the open windows from
// the front-most one, hidden windows included; the first match wins. Identifier 0 means that none has
// been given yet. Also the hand-over through which a bookmark or a link file reaches its connect window.
namespace ConnectionPairs {

// The session window whose MyWindowID is id; nullptr when none is open.
SessionWin *session(int id);
// The front-most session window that has no identifier yet: the new session window of the pair whose
// connect window is opening (identifiers are given once that window is made).
SessionWin *unpairedSession();
// The connect window whose MyWindowID is id; nullptr when none is open.
ConnectWin *connectWindow(int id);
// Shows that connect window and brings it to the front; false when none is open.
bool showConnectWindow(int id);

// A bookmark's or a link file's connection for the next connect window, which fills itself from it and
// connects at once; then a new connection pair. Nothing without an open controller.
void openBookmark(const ConnectionDetails &details);

// What a bookmark or a link file left for the next connect window, taken once: the controller forgets
// it, so the window after this one waits for the user. Nothing when no hand-over is waiting.
std::optional<ConnectionDetails> takeHandOver();

} // namespace ConnectionPairs
