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
    enabled.goBack = belowRoot;
    enabled.root = belowRoot;
    enabled.newFolder = true;
    enabled.refresh = true;
    enabled.upload = true;
    enabled.download = state.rowSelected;
    enabled.remove = state.rowSelected;
    enabled.restore = state.backupsHere && state.restoreOn;
    enabled.selectionRead = true;
    return enabled;
}

bool hasBackupsFor(const QStringList &recordFolders, const QString &listedFolder)
{
    return std::any_of(recordFolders.begin(), recordFolders.end(),
        [&](const QString &folder) { return RestoreChoices::isRecordOf(folder, listedFolder); });
}

} // namespace ToolbarEnabling
