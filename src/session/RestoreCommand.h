#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

class Session;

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

// The item's name as a message's text shows it; details gets it whole when the text gives it shortened.
QString messageName(const QString &name, QString &details);

// What the user hears when the restore queue has run: the restored message when nothing went wrong,
// otherwise that it failed, with the problems of its queue (the item kept when its backup copy could not
// be made, the upload the server refused, with its reply).
platform::MessageBox outcome(const QString &name, const QStringList &problems);

// After the question, deletes the Backups folder (only the link, when it is one) and makes it again, empty;
// every open session reads its backups anew.
void removeAll(Session &session);

} // namespace RestoreCommand
