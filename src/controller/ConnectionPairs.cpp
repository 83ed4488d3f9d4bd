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

bool createFolder(int sessionId, const QString &name)
{
    SessionWin *target = session(sessionId);
    if (!target)
        return false;
    target->remote_NewFolderCreate(name);
    return true;
}

bool renameItem(int sessionId, const QString &from, const QString &to)
{
    SessionWin *target = session(sessionId);
    if (!target)
        return false;
    target->renameItem(from, to);
    return true;
}

std::optional<SessionBackups> sessionBackups(int sessionId)
{
    const SessionWin *target = session(sessionId);
    if (!target)
        return std::nullopt;
    return SessionBackups { target->session()->path(), target->session()->backups() };
}

bool restoreItem(int sessionId, const QString &folder, const QString &copyLocation, const QString &name)
{
    SessionWin *target = session(sessionId);
    if (!target)
        return false;
    target->remote_RestoreUploader(copyLocation, name, folder);
    return true;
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
