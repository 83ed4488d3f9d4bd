#include "shell/MenuEnabling.h"

#include "platform/WindowList.h"
#include "session/BackupsTable.h"
#include "session/SessionToolbar.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"

#include <QAction>

namespace MenuEnabling {

namespace {

// The menu entry that copies a toolbar item's state, compared in this order.
struct Follower
{
    const char *toolbarItem;
    platform::MenuItem *(MenuBar1::*entry)();
};

const Follower followers[] = {
    { "toolbar_root", &MenuBar1::RemoteGotoRoot },
    { "toolbar_goback", &MenuBar1::RemoteGoBack },
    { "toolbar_newfolder", &MenuBar1::RemoteNewFolder },
    { "toolbar_refresh", &MenuBar1::RemoteRefresh },
    { "toolbar_upload", &MenuBar1::RemoteUpload },
    { "toolbar_download", &MenuBar1::RemoteDownload },
    { "toolbar_remove", &MenuBar1::RemoteRemove },
    { "toolbar_restore", &MenuBar1::RestoreMenuItem },
};

} // namespace

SessionWin *frontSessionWindow()
{
    platform::WindowList &windows = platform::WindowList::instance();
    auto *session = dynamic_cast<SessionWin *>(windows.frontMost());
    // A session waits for its sheet: a key must not open a second restore window behind it or change
    // the folder a sheet was opened for.
    return session && session->isVisible() && !windows.hasShownSheet(session) ? session : nullptr;
}

std::optional<FrontSession> frontSession()
{
    const SessionWin *session = frontSessionWindow();
    if (!session)
        return std::nullopt;
    FrontSession front;
    front.selectedCell = session->SelectedCell;
    front.backupRows = session->BackupsList->ListCount();
    front.busy = session->mySocket->IsBusy();
    for (const QAction *item : session->mToolbar->actions())
        front.toolbarItems.append({ item->objectName(), item->isEnabled() });
    return front;
}

void apply(MenuBar1 &bar, const std::optional<FrontSession> &front)
{
    for (platform::MenuItem *always :
        { bar.FileNewConnection(), bar.FileCheckforUpdates(), bar.FileAboutTarvelQuenby(), bar.PreferencesMenu() })
        always->Enabled = true;
    if (!front) {
        bar.FileSaveConnection()->Enabled = false;
        bar.FileSaveAs()->Enabled = false;
        return;
    }
    bar.RemoveRestorableMenuItem()->Enabled = front->backupRows > 0 && !front->busy;
    bar.RemoteRenameItem()->Enabled = front->selectedCell && !front->busy;
    for (const auto &[name, enabled] : front->toolbarItems) {
        for (const Follower &follower : followers) {
            if (name.compare(QLatin1String(follower.toolbarItem), Qt::CaseInsensitive) == 0) {
                (bar.*follower.entry)()->Enabled = enabled;
                break;
            }
        }
    }
    bar.FileSaveConnection()->Enabled = true;
    bar.FileSaveAs()->Enabled = front->selectedCell;
}

} // namespace MenuEnabling

void App::Event_EnableMenuItems()
{
    MenuEnabling::apply(*MenuBar(), MenuEnabling::frontSession());
}
