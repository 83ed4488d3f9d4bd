#include "controller/Settings.h"

#include "controller/SettingTokens.h"
#include "controller/VorrinWindow.h"

#include <QPointer>

namespace {

QPointer<VorrinWindow> &openController()
{
    static QPointer<VorrinWindow> open;
    return open;
}

// The open controller, never a new one.
VorrinWindow *controller()
{
    return openController().data();
}

} // namespace

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

void Settings::controllerOpened(VorrinWindow &controller)
{
    openController() = &controller;
}

void Settings::controllerClosed(VorrinWindow &controller)
{
    if (openController() == &controller)
        openController() = nullptr;
}

StoredSettings Settings::current()
{
    if (const VorrinWindow *open = controller())
        return *open;
    return {};
}

QString Settings::value(StoredSetting setting)
{
    if (const VorrinWindow *open = controller())
        return open->*setting;
    return {};
}

ConnectionDetails Settings::lastConnection()
{
    const VorrinWindow *open = controller();
    if (!open)
        return {};
    return { open->tempconnectionhost, open->tempconnectionusername, open->tempconnectionpasswrd,
        open->tempconnectionport, open->tempconnectiontype, open->tempconnectioninitialpath };
}

bool Settings::restoreEnabled()
{
    return SettingTokens::restoreEnabled(value(&StoredSettings::prefs_EnableRestore));
}

int Settings::restoreDays()
{
    return SettingTokens::restoreDays(value(&StoredSettings::prefs_RestoreMaxFiles));
}

bool Settings::notifiesInStrip()
{
    return SettingTokens::notifiesInStrip(value(&StoredSettings::prefs_ServerNotifications));
}

bool Settings::keepsConnectionsAlive()
{
    return SettingTokens::keepsConnectionsAlive(value(&StoredSettings::prefs_KeepConnectionsAlive));
}

bool Settings::usesPassiveMode()
{
    return SettingTokens::usesPassiveMode(value(&StoredSettings::prefs_UsePassiveMode));
}

bool Settings::confirmsRemoving()
{
    return SettingTokens::confirmsRemoving(value(&StoredSettings::prefs_ConfirmBeforeRemovingFiles));
}

bool Settings::confirmsReplacing()
{
    return SettingTokens::confirmsReplacing(value(&StoredSettings::prefs_ConfirmBeforeReplacingFiles));
}

bool Settings::showsDownloadInFinder()
{
    return SettingTokens::showsDownloadInFinder(value(&StoredSettings::prefs_ShowDownloadInFinder));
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

bool Settings::savesSettings()
{
    const VorrinWindow *open = controller();
    return open && open->savesSettings();
}

platform::WriteResult Settings::applyPreferences(const StoredSettings &edited)
{
    const platform::WriteResult noController = platform::WriteResult::failed(QStringLiteral("the program is quitting"));
    VorrinWindow *open = controller();
    if (!open)
        return noController;
    for (const StoredSetting value : preferencesWindowValues)
        open->*value = edited.*value;
    emit instance().preferencesApplied();
    // A session window may have closed the controller meanwhile: look it up again.
    open = controller();
    return open ? open->write_prefs() : noController;
}
