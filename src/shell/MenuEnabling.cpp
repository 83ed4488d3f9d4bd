#include "shell/MenuEnabling.h"

#include "platform/WindowList.h"
#include "session/SessionToolbar.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"

#include <QAction>
#include <QApplication>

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

// A dialog that waits for its answer inside a call of the session (a question, a file dialog) blocks it as a
// sheet does.
bool blockedByDialog(const QWidget *session)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && (modal->windowModality() == Qt::ApplicationModal || modal->parentWidget() == session);
}

} // namespace

SessionWin *frontSessionWindow()
{
    auto *session = dynamic_cast<SessionWin *>(platform::WindowList::instance().keyWindow());
    return session && session->isVisible() ? session : nullptr;
}

std::optional<FrontSession> frontSession()
{
    const SessionWin *session = frontSessionWindow();
    if (!session)
        return std::nullopt;
    FrontSession front;
    front.sheetShown = platform::WindowList::instance().hasShownSheet(session) || blockedByDialog(session);
    front.selectedCell = session->SelectedCell;
    front.backupRows = int(session->session()->backups().size());
    front.busy = session->session()->socket()->IsBusy();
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
    bar.FileSaveConnection()->Enabled = true;
    bar.FileSaveAs()->Enabled = front->selectedCell;
    // The session waits for its sheet: no second restore window behind it, and the folder a sheet was
    // opened for stays the one shown.
    if (front->sheetShown)
        return;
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
}

} // namespace MenuEnabling

void App::Event_EnableMenuItems()
{
    MenuEnabling::apply(*MenuBar(), MenuEnabling::frontSession());
}
