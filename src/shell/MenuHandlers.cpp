#include "shell/MenuHandlers.h"

#include "connect/ConnectWin.h"
#include "controller/VorrinWindow.h"
#include "platform/Desktop.h"
#include "platform/WindowList.h"
#include "preferences/PreferencesWindow.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "shell/MakerSite.h"
#include "shell/MenuBar1.h"
#include "shell/MenuEnabling.h"
#include "shell/about.h"

#include <QUrl>

namespace {

bool forward(void (SessionWin::*command)())
{
    if (SessionWin *session = MenuEnabling::frontSessionWindow())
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
        { "FileAboutTarvelQuenby", &App::FileAboutTarvelQuenby_Action },
        { "PreferencesMenu", &App::PreferencesMenu_Action },
        { "RemoteRefresh", &App::RemoteRefresh_Action },
        { "RemoteGoBack", &App::RemoteGoBack_Action },
        { "RemoteGotoRoot", &App::RemoteGotoRoot_Action },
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
    // Hidden, not closed: a connect window belongs to its session until that closes.
    for (QWidget *w : platform::WindowList::instance().windows()) {
        if (auto *connectWin = dynamic_cast<ConnectWin *>(w))
            connectWin->hide();
    }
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
