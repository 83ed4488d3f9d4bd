#include "platform/MenuHost.h"

#include "platform/MenuModel.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

namespace platform {

MenuHost::MenuHost(MenuModel &menus)
{
    setWindowTitle(QCoreApplication::applicationName());
    setMenuBar(menus.createMenuBar(this));
    // Deferred: the list changes inside other windows' show and hide events.
    connect(&WindowList::instance(), &WindowList::changed, this,
        [this] { QTimer::singleShot(0, this, &MenuHost::follow); });
}

bool MenuHost::menusOfferedElsewhere(const QWidget *host)
{
    for (QWidget *w : WindowList::instance().windows()) {
        const auto *window = qobject_cast<const QMainWindow *>(w);
        if (w != host && window && window->isVisible() && window->menuWidget())
            return true;
    }
    return false;
}

void MenuHost::follow()
{
    const bool show = !menusOfferedElsewhere(this);
    if (show == isVisible())
        return;
    if (show) {
        // Just the bar, all of it: a window of no width is never mapped.
        menuBar()->ensurePolished();
        const QSize bar = menuBar()->sizeHint();
        resize(std::max(bar.width(), 240), bar.height());
    }
    setVisible(show);
}

void MenuHost::closeEvent(QCloseEvent *event)
{
    // Closed by the user: quit, as the host cannot go away on its own and leave the program unseen. The
    // orderly quit closes it like any other window.
    if (!OrderlyQuit::running()) {
        event->ignore();
        emit quitRequested();
        return;
    }
    Window<QMainWindow>::closeEvent(event);
}

} // namespace platform
