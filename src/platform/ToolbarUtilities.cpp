#include "platform/ToolbarUtilities.h"

#include <QMainWindow>
#include <QToolBar>

namespace platform {

void ToolbarUtilities::ToolbarVisible(QMainWindow *window, bool visible)
{
    if (!window)
        return;
    for (QToolBar *toolbar : window->findChildren<QToolBar *>())
        toolbar->setVisible(visible);
}

void ToolbarUtilities::DisplayMode(QToolBar *toolbar, int mode)
{
    if (!toolbar)
        return;
    switch (mode) {
    case 0:
    case 1:
        toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    case 2:
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case 3:
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        break;
    }
}

void ToolbarUtilities::DisplaySize(QToolBar *toolbar, int size)
{
    if (!toolbar)
        return;
    if (size == 0 || size == 1)
        toolbar->setIconSize(QSize(32, 32));
    else if (size == 2)
        toolbar->setIconSize(QSize(24, 24));
}

void ToolbarUtilities::HasToolbarButton(QMainWindow *window, bool has)
{
    if (!window)
        return;
    window->setContextMenuPolicy(has ? Qt::DefaultContextMenu : Qt::PreventContextMenu);
    for (QToolBar *toolbar : window->findChildren<QToolBar *>())
        toolbar->toggleViewAction()->setEnabled(has);
}

} // namespace platform
