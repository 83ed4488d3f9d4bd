#include "shell/MenuHandlers.h"

#include "connect/ConnectWin.h"
#include "controller/MakerSite.h"
#include "controller/VorrinWindow.h"
#include "platform/Desktop.h"
#include "preferences/PreferencesWindow.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/MenuEnabling.h"
#include "shell/about.h"

#include <QPointer>
#include <QUrl>

namespace {

bool forward(void (SessionWin::*command)())
{
    // Not behind a sheet that waits, even when a command comes without an enabling pass.
    const std::optional<FrontSession> front = MenuEnabling::frontSession();
    if (SessionWin *session = MenuEnabling::frontSessionWindow(); session && front && !front->sheetShown)
        (session->*command)();
    return false;
}

} // namespace

void ApplicationAddMenuHandlers(App &app)
{
    const struct
    {
        const char *entry;
        bool (App::*handler)();
    } bindings[] = {
        { "FileNewConnection", &App::FileNewConnection_Action },
        { "FileQuit", &App::FileQuit_Action },
        { "FileCheckforUpdates", &App::FileCheckforUpdates_Action },
        { "FileAboutTarvelQuenby", &App::FileAboutTarvelQuenby_Action },
        { "PreferencesMenu", &App::PreferencesMenu_Action },
        { "RemoteRefresh", &App::RemoteRefresh_Action },
        { "RemoteGoBack", &App::RemoteGoBack_Action },
        { "RemoteGotoRoot", &App::RemoteGotoRoot_Action },
        { "RemoteDownload", &App::RemoteDownload_Action },
        { "RemoteNewFolder", &App::RemoteNewFolder_Action },
        { "RemoteRenameItem", &App::RemoteRenameItem_Action },
        { "RemoteUpload", &App::RemoteUpload_Action },
        { "RemoteRemove", &App::RemoteRemove_Action },
        { "FileSaveAs", &App::FileSaveAs_Action },
        { "FileSaveConnection", &App::FileSaveConnection_Action },
        { "RestoreMenuItem", &App::RestoreMenuItem_Action },
        { "RemoveRestorableMenuItem", &App::RemoveRestorableMenuItem_Action },
        { "HelpOnlineHelp", &App::HelpOnlineHelp_Action },
        { "HelpSambrelSite", &App::HelpSambrelSite_Action },
    };
    for (const auto &binding : bindings)
        app.MenuBar()->addMenuHandler(QLatin1String(binding.entry), [&app, h = binding.handler] { return (app.*h)(); });
}

bool App::FileNewConnection_Action()
{
    VorrinWindow::instance()->new_connectwin_sessionwin();
    return false;
}

bool App::FileQuit_Action()
{
    ConnectWin::hideAll();
    return false;
}

bool App::FileAboutTarvelQuenby_Action()
{
    about *window = about::instance();
    window->show();
    window->raise();
    window->activateWindow();
    return false;
}

bool App::PreferencesMenu_Action()
{
    PreferencesWindow::instance()->Show();
    return false;
}

bool App::RemoteRefresh_Action()
{
    return forward(&SessionWin::remote_RefreshList);
}

bool App::RemoteGoBack_Action()
{
    return forward(&SessionWin::remote_GoBack);
}

bool App::RemoteGotoRoot_Action()
{
    return forward(&SessionWin::remote_GoRoot);
}

bool App::RemoteDownload_Action()
{
    return forward(&SessionWin::remote_Download);
}

bool App::RemoteNewFolder_Action()
{
    return forward(&SessionWin::remote_NewFolder);
}

bool App::RemoteRenameItem_Action()
{
    return forward(&SessionWin::remote_Rename);
}

bool App::RemoteUpload_Action()
{
    return forward(&SessionWin::remote_Upload);
}

bool App::RemoteRemove_Action()
{
    return forward(&SessionWin::remote_RemoveItemConfirm);
}

bool App::FileSaveConnection_Action()
{
    // Saving changes nothing on the server: also while a sheet is shown.
    if (SessionWin *session = MenuEnabling::frontSessionWindow())
        session->save_SessiontoDesktop();
    return false;
}

bool App::RestoreMenuItem_Action()
{
    return forward(&SessionWin::remote_RestoreItem);
}

bool App::RemoveRestorableMenuItem_Action()
{
    return forward(&SessionWin::RemoveAllRestorableItems);
}

bool App::FileSaveAs_Action()
{
    if (const QPointer<SessionWin> session = MenuEnabling::frontSessionWindow())
        session->saveAsWithDialog();
    return false;
}

bool App::HelpOnlineHelp_Action()
{
    platform::Desktop::openUrl(QUrl(MakerSite::SupportPage));
    return false;
}

bool App::HelpSambrelSite_Action()
{
    platform::Desktop::openUrl(QUrl(MakerSite::SupportPage));
    return false;
}
