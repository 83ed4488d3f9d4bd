#include "session/SessionCommands.h"

#include "shell/AppImages.h"

#include <QAction>
#include <QIcon>

namespace {

// The object name stays for whoever looks the action up (tests, accessibility); nothing dispatches by it.
QAction *command(QObject *owner, const char *name, const QString &caption, const QPixmap &icon)
{
    auto *action = new QAction(QIcon(icon), caption, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

SessionCommands::SessionCommands(QObject *owner)
    : goBack(command(owner, "toolbar_goback", QObject::tr("Go Back"), AppImages::icon_goback()))
    , root(command(owner, "toolbar_root", QObject::tr("Root"), AppImages::icon_gotoroot()))
    , newFolder(command(owner, "toolbar_newfolder", QObject::tr("New Folder"), AppImages::icon_newfolder()))
    , upload(command(owner, "toolbar_upload", QObject::tr("Upload"), AppImages::icon_uploadfile()))
    , download(command(owner, "toolbar_download", QObject::tr("Download"), AppImages::install()))
    , restore(command(owner, "toolbar_restore", QObject::tr("Restore"), AppImages::icon_restorefile()))
    , refresh(command(owner, "toolbar_refresh", QObject::tr("Refresh"), AppImages::icon_refresh()))
    , remove(command(owner, "toolbar_remove", QObject::tr("Remove"), AppImages::remove()))
{ }
