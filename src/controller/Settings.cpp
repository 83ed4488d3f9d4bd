#include "controller/Settings.h"

#include "controller/VorrinWindow.h"
#include "platform/WindowList.h"

namespace {

// The open controller, never a new one.
VorrinWindow *controller()
{
    return platform::WindowList::instance().find<VorrinWindow>();
}

} // namespace

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

StoredSettings Settings::current()
{
    if (const VorrinWindow *open = controller())
        return *open;
    return {};
}

ConnectionDetails Settings::lastConnection()
{
    const StoredSettings stored = current();
    return { stored.tempconnectionhost, stored.tempconnectionusername, stored.tempconnectionpasswrd,
        stored.tempconnectionport, stored.tempconnectiontype, stored.tempconnectioninitialpath };
}

void Settings::rememberSessionSize(const QSize &size)
{
    if (VorrinWindow *open = controller()) {
        open->sessionwinwidth = QString::number(size.width());
        open->sessionwinheight = QString::number(size.height());
    }
}

void Settings::rememberColumnWidths(const QList<int> &widths)
{
    VorrinWindow *open = controller();
    if (!open)
        return;
    open->sessioncolumn1width = QString::number(widths.value(0));
    open->sessioncolumn2width = QString::number(widths.value(1));
    open->sessioncolumn3width = QString::number(widths.value(2));
    open->sessioncolumn4width = QString::number(widths.value(3));
}

void Settings::rememberLastConnection(const ConnectionDetails &details)
{
    VorrinWindow *open = controller();
    if (!open)
        return;
    open->tempconnectionhost = details.host;
    open->tempconnectionusername = details.username;
    open->tempconnectionpasswrd = details.password;
    open->tempconnectionport = details.port;
    open->tempconnectiontype = details.type;
    open->tempconnectioninitialpath = details.initialPath;
}

void Settings::setSkipVersionNumber(const QString &version)
{
    if (VorrinWindow *open = controller())
        open->SkipVersionNumber = version;
}

void Settings::setBookmarksFile(const QString &path)
{
    if (VorrinWindow *open = controller())
        open->prefs_BookmarksFile = path;
}

bool Settings::applyPreferences(const StoredSettings &edited)
{
    VorrinWindow *open = controller();
    if (!open)
        return false;
    for (const StoredSetting value : preferencesWindowValues)
        open->*value = edited.*value;
    emit instance().preferencesApplied();
    // A session window may have closed the controller meanwhile: look it up again.
    open = controller();
    return open && open->write_prefs();
}
