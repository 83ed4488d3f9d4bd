#include "session/SessionToolbar.h"

#include "shell/AppImages.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

namespace {

QAction *button(QToolBar *bar, const char *name, const QString &caption, const QPixmap &icon)
{
    QAction *action = bar->addAction(QIcon(icon), caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

SessionToolbar::SessionToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("mToolbar"));
    // The window's context menu offers the toolbar by its title; the entry reads what it does.
    setWindowTitle(tr("Toolbar"));
    toggleViewAction()->setText(tr("Show Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_goback = button(this, "toolbar_goback", tr("Go Back"), AppImages::icon_goback());
    toolbar_root = button(this, "toolbar_root", tr("Root"), AppImages::icon_gotoroot());
    ToolItem2 = addSeparator();
    ToolItem2->setObjectName(QStringLiteral("ToolItem2"));
    toolbar_newfolder = button(this, "toolbar_newfolder", tr("New Folder"), AppImages::icon_newfolder());
    toolbar_upload = button(this, "toolbar_upload", tr("Upload"), AppImages::icon_uploadfile());
    toolbar_download = button(this, "toolbar_download", tr("Download"), AppImages::install());
    toolbar_restore = button(this, "toolbar_restore", tr("Restore"), AppImages::icon_restorefile());
    toolbar_refresh = button(this, "toolbar_refresh", tr("Refresh"), AppImages::icon_refresh());
    // The flexible space keeps Remove at the far end, away from the others.
    auto *space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolItem1 = addWidget(space);
    ToolItem1->setObjectName(QStringLiteral("ToolItem1"));
    toolbar_remove = button(this, "toolbar_remove", tr("Remove"), AppImages::remove());
    connect(this, &QToolBar::actionTriggered, this, &SessionToolbar::Action);
}

QAction *SessionToolbar::item(int index) const
{
    const QList<QAction *> items = actions();
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

int SessionToolbar::itemCount() const
{
    return int(actions().size());
}

void SessionToolbar::setItemEnabled(const QString &name, bool enabled)
{
    for (QAction *action : actions()) {
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0)
            action->setEnabled(enabled);
    }
}
