#include "session/SessionToolbar.h"

#include "shell/AppImages.h"

#include <QAction>
#include <QIcon>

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
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_goback = button(this, "toolbar_goback", tr("Go Back"), AppImages::icon_goback());
    toolbar_root = button(this, "toolbar_root", tr("Root"), AppImages::icon_gotoroot());
    ToolItem2 = addSeparator();
    ToolItem2->setObjectName(QStringLiteral("ToolItem2"));
    toolbar_refresh = button(this, "toolbar_refresh", tr("Refresh"), AppImages::icon_refresh());
    connect(this, &QToolBar::actionTriggered, this, &SessionToolbar::Action);
}

QAction *SessionToolbar::item(int index) const
{
    const QList<QAction *> items = actions();
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}
