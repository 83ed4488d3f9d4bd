#include "session/ToolbarEnabling.h"

#include "dialogs/RestoreChoices.h"

#include <algorithm>

namespace ToolbarEnabling {

Enabled enabledItems(const SessionState &state)
{
    Enabled enabled;
    if (!state.connected || state.busy)
        return enabled;
    // A server that names no working directory may still have one above.
    const bool belowRoot = state.currentDirectory != QLatin1String("/");
    // Without a folder shown (its listing was refused), only the ways to list one are left.
    const bool shown = state.folderShown;
    enabled.goBack = belowRoot && shown;
    enabled.root = belowRoot || !shown;
    enabled.newFolder = shown;
    enabled.refresh = true;
    enabled.upload = shown;
    enabled.download = state.rowSelected && shown;
    enabled.remove = state.rowSelected && shown;
    enabled.restore = state.backupsHere && state.restoreOn && shown;
    enabled.selectionRead = true;
    return enabled;
}

bool hasBackupsFor(const QStringList &recordFolders, const QString &listedFolder)
{
    return std::any_of(recordFolders.begin(), recordFolders.end(),
        [&](const QString &folder) { return RestoreChoices::isRecordOf(folder, listedFolder); });
}

} // namespace ToolbarEnabling
