#pragma once

#include "ftpkit/FTPQueue.h"
#include "platform/Dialogs.h"

#include <QString>

class SessionWin;

// Puts a backup copy back on the server, and deletes every backup. Only a copy that lies inside the Backups
// folder (links followed) and can be read is ever uploaded, in binary, so a restore puts back exactly the
// bytes that were kept; anything else is refused before a command goes out, and the user is told why.
namespace RestoreCommand {

// A record's backup copy, as it can be uploaded: its real path (links followed) and whether it is a folder;
// or why it cannot be.
struct Copy
{
    QString path;
    bool isFolder = false;
    QString problem;
};
Copy locateCopy(const QString &copyLocation);

// Opens the restore window on the session, which lists the items of its folder that have backups.
void openWindow(SessionWin &session);

// Uploads the copy into the session's folder under the item's name, replacing what is there (a folder
// merges into one of that name); its completion is announced. Nothing goes out when the session no longer
// shows the folder the version was chosen in, or cannot take a command now.
void upload(SessionWin &session, const QString &copyLocation, const QString &name, const QString &chosenIn);

// What the user hears when the restore queue has run: the restored message when the upload succeeded,
// otherwise that it failed, with the reason (the server's reply).
platform::MessageBox outcome(const QString &name, const ftpkit::FTPQueue &queue);

// After the question, deletes the Backups folder (only the link, when it is one) and makes it again, empty;
// every open session reads its backups anew.
void removeAll(SessionWin &session);

} // namespace RestoreCommand
