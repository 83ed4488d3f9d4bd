#pragma once

#include "platform/Window.h"

#include <QMainWindow>

namespace platform {

class MenuModel;

// A small window that shows the menu bar while no other window is visible, so the menus stay
// reachable with every document window closed. It hides itself again when another window shows.
class MenuHost : public Window<QMainWindow>
{
    Q_OBJECT
public:
    explicit MenuHost(MenuModel &menus);

    WindowRole windowRole() const override { return WindowRole::MenuHost; }
    // Shows or hides the host as the other windows' visibility asks.
    void follow();
};

} // namespace platform
