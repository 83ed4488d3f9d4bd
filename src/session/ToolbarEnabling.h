#pragma once

#include <QString>
#include <QStringList>

// Which toolbar items a session's state enables. Nothing here needs the window, so every state can be
// checked in a table.
namespace ToolbarEnabling {

struct SessionState
{
    bool connected = false; // logged in, and not lost since
    bool busy = false; // an operation is under way, or the socket is at work
    QString currentDirectory; // the socket's working directory
    bool rowSelected = false;
    bool backupsHere = false; // a backup record names the listed folder
    bool restoreOn = false;
    // The window shows a listed folder: the commands that act on the folder shown need one.
    bool folderShown = true;
};

struct Enabled
{
    bool goBack = false;
    bool root = false;
    bool newFolder = false;
    bool upload = false;
    bool download = false;
    bool restore = false;
    bool refresh = false;
    bool remove = false;
    // Whether the session's row selection is taken as it is. Otherwise every item is off, the separator
    // and the flexible space too, and SelectedCell keeps its value; with it they are left as they are.
    bool selectionRead = false;

    bool operator==(const Enabled &) const = default;
};

Enabled enabledItems(const SessionState &state);

// Whether a record's remote folder (column 0 of the backups list) is the listed folder, by the rule the
// restore window lists its items by, so Restore is offered exactly when the window has something to show.
bool hasBackupsFor(const QStringList &recordFolders, const QString &listedFolder);

} // namespace ToolbarEnabling
