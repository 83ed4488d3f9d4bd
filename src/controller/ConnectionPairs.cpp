#include "controller/ConnectionPairs.h"

#include "connect/ConnectWin.h"
#include "controller/VorrinWindow.h"
#include "platform/WindowList.h"
#include "session/SessionWin.h"

namespace ConnectionPairs {

SessionWin *session(int id)
{
    return platform::WindowList::instance().find<SessionWin>([id](SessionWin *s) { return s->MyWindowID == id; });
}

SessionWin *unpairedSession()
{
    return session(0);
}

ConnectWin *connectWindow(int id)
{
    return platform::WindowList::instance().find<ConnectWin>([id](ConnectWin *w) { return w->MyWindowID == id; });
}

bool showConnectWindow(int id)
{
    ConnectWin *window = connectWindow(id);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void openBookmark(const ConnectionDetails &details)
{
    if (VorrinWindow *controller = platform::WindowList::instance().find<VorrinWindow>())
        controller->openHandedOver(details);
}

std::optional<ConnectionDetails> takeHandOver()
{
    // The open controller only: a connect window never makes one.
    VorrinWindow *controller = platform::WindowList::instance().find<VorrinWindow>();
    if (!controller || !controller->imabookmark)
        return std::nullopt;
    controller->imabookmark = false;
    return ConnectionDetails { controller->bhost, controller->busername, controller->bpassword, controller->bport,
        controller->bFTP, controller->binitialpath };
}

} // namespace ConnectionPairs
