#pragma once

#include "connect/ConnectionDetails.h"

#include <QList>
#include <QString>
#include <QStringList>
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

// What a new-folder or rename sheet asks of the session window that opened it, found by its identifier;
// false when that window is gone (then nothing is asked).
bool createFolder(int sessionId, const QString &name);
bool renameItem(int sessionId, const QString &from, const QString &to);

// What a restore window shows of the session that opened it: the folder it lists and its backup records
// (the backups definition file's fields each), as they are now. Nothing when that window is gone.
struct SessionBackups
{
    QString folder;
    QList<QStringList> records;
};
std::optional<SessionBackups> sessionBackups(int sessionId);
// A version chosen in a restore window, to be put back into the folder it was chosen in; false when that
// session window is gone (then nothing is uploaded).
bool restoreItem(int sessionId, const QString &folder, const QString &copyLocation, const QString &name);

// What a bookmark or a link file left for the next connect window, taken once: the controller forgets
// it, so the window after this one waits for the user. Nothing when no hand-over is waiting.
std::optional<ConnectionDetails> takeHandOver();

} // namespace ConnectionPairs
