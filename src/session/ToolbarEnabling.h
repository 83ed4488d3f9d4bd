#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which toolbar items a session's state enables. Nothing here needs the window, so every state can be
// checked in a table.
namespace ToolbarEnabling {

struct SessionState
{
    bool connected = false; // logged in, and not lost since
    bool busy = false; // an operation or queue runs
    QString currentDirectory; // the socket's working directory
    bool rowSelected = false;
    bool backupsHere = false; // a backup record names the listed folder
    bool restoreOn = false;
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
    // The separator and the flexible space: disabled with the rest, otherwise left as they are.
    std::optional<bool> spacers = false;
    // Whether the session's row selection is taken as it is; otherwise SelectedCell keeps its value.
    bool selectionRead = false;

    bool operator==(const Enabled &) const = default;
};

Enabled enabledItems(const SessionState &state);

// Whether a record's remote folder (column 0 of the backups list) is the listed folder, by the rule the
// restore window lists its items by, so Restore is offered exactly when the window has something to show.
bool hasBackupsFor(const QStringList &recordFolders, const QString &listedFolder);

} // namespace ToolbarEnabling
