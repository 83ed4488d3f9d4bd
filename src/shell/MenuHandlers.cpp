#include "shell/MenuHandlers.h"

#include "connect/ConnectWin.h"
#include "controller/MakerSite.h"
#include "controller/VorrinWindow.h"
#include "platform/Desktop.h"
#include "preferences/PreferencesWindow.h"
#include "session/SessionCommands.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/MenuEnabling.h"
#include "shell/about.h"

#include <QAction>
#include <QPointer>
#include <QUrl>

namespace {

// The front session, unless a sheet waits on it: even a command that comes without an enabling pass waits.
SessionWin *sessionFree()
{
    const std::optional<FrontSession> front = MenuEnabling::frontSession();
    SessionWin *session = MenuEnabling::frontSessionWindow();
    return session && front && !front->sheetShown ? session : nullptr;
}

bool forward(void (SessionWin::*command)())
{
    if (SessionWin *session = sessionFree())
        (session->*command)();
    return false;
}

// The session's own action for the command: it runs only while enabled, as the toolbar's button does.
bool trigger(QAction *const SessionCommands::*command)
{
    if (SessionWin *session = sessionFree())
        (session->commands.*command)->trigger();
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
    return trigger(&SessionCommands::refresh);
}

bool App::RemoteGoBack_Action()
{
    return trigger(&SessionCommands::goBack);
}

bool App::RemoteGotoRoot_Action()
{
    return trigger(&SessionCommands::root);
}

bool App::RemoteDownload_Action()
{
    return trigger(&SessionCommands::download);
}

bool App::RemoteNewFolder_Action()
{
    return trigger(&SessionCommands::newFolder);
}

bool App::RemoteRenameItem_Action()
{
    return forward(&SessionWin::remote_Rename);
}

bool App::RemoteUpload_Action()
{
    return trigger(&SessionCommands::upload);
}

bool App::RemoteRemove_Action()
{
    return trigger(&SessionCommands::remove);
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
    return trigger(&SessionCommands::restore);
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
