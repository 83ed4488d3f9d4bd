#include "platform/MenuHost.h"

#include "platform/MenuModel.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QTimer>

namespace platform {

MenuHost::MenuHost(MenuModel &menus)
{
    setWindowTitle(QCoreApplication::applicationName());
    setMenuBar(menus.createMenuBar(this));
    resize(minimumSizeHint().width(), 1);
    // Deferred: the list changes inside other windows' show and hide events.
    connect(&WindowList::instance(), &WindowList::changed, this,
        [this] { QTimer::singleShot(0, this, &MenuHost::follow); });
}

void MenuHost::follow()
{
    bool otherVisible = false;
    for (QWidget *w : WindowList::instance().windows())
        otherVisible = otherVisible || (w != this && w->isVisible());
    if (otherVisible == isVisible())
        setVisible(!otherVisible);
}

} // namespace platform
