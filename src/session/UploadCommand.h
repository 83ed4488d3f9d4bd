#pragma once

#include <QList>
#include <QUrl>

class SessionWin;

// Puts local files and folders into the session's listed folder. An item whose name matches a listed one
// (letter case aside) replaces it only after the replace question (unless switched off), with its backup
// copy first when restore is on, and its record.
namespace UploadCommand {

// The files and folders dropped on the file list, in drop order; the drag marker and anything that is not
// a local file are left out. "Replace All" answers for the rest of the drop.
void drop(SessionWin &session, const QList<QUrl> &items);
// One file chosen in an open dialog.
void choose(SessionWin &session);

} // namespace UploadCommand
