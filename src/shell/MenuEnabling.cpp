#include "shell/MenuEnabling.h"

#include "platform/WindowList.h"
#include "session/SessionCommands.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"

#include <QAction>
#include <QApplication>

namespace MenuEnabling {

namespace {

// The entries that run a session command take its enabled state.
struct Follower
{
    platform::MenuItem *(MenuBar1::*entry)();
    QAction *const SessionCommands::*command;
};

const Follower followers[] = {
    { &MenuBar1::RemoteGotoRoot, &SessionCommands::root },
    { &MenuBar1::RemoteGoBack, &SessionCommands::goBack },
    { &MenuBar1::RemoteNewFolder, &SessionCommands::newFolder },
    { &MenuBar1::RemoteRefresh, &SessionCommands::refresh },
    { &MenuBar1::RemoteUpload, &SessionCommands::upload },
    { &MenuBar1::RemoteDownload, &SessionCommands::download },
    { &MenuBar1::RemoteRemove, &SessionCommands::remove },
    { &MenuBar1::RestoreMenuItem, &SessionCommands::restore },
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
    SessionWin *session = frontSessionWindow();
    if (!session)
        return std::nullopt;
    session->ToolbarUpdater_Action();
    FrontSession front;
    front.sheetShown = platform::WindowList::instance().hasShownSheet(session) || blockedByDialog(session);
    front.selectedCell = session->SelectedCell;
    front.backupRows = int(session->session()->backups().size());
    front.busy = session->session()->isBusy();
    front.commands = &session->commands;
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
    if (!front->commands)
        return;
    for (const Follower &follower : followers)
        (bar.*follower.entry)()->Enabled = (front->commands->*follower.command)->isEnabled();
}

} // namespace MenuEnabling

void App::Event_EnableMenuItems()
{
    MenuEnabling::apply(*MenuBar(), MenuEnabling::frontSession());
}
