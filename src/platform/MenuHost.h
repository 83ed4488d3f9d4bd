#pragma once

#include "platform/Window.h"

#include <QMainWindow>

namespace platform {

class MenuModel;

// A small window that shows the menu bar while no other visible window offers it, so the menus stay
// reachable with every document window closed and the program is never left running unseen. It hides
// itself again when a window with the menu bar shows.
class MenuHost : public Window<QMainWindow>
{
    Q_OBJECT
public:
    explicit MenuHost(MenuModel &menus);

    WindowRole windowRole() const override { return WindowRole::MenuHost; }
    // Shows or hides the host as the other windows' visibility asks.
    void follow();
    // Whether a visible window other than the host shows the menu bar.
    static bool menusOfferedElsewhere(const QWidget *host);

signals:
    // The user closed the host: with it the last way to the menus would go, so the program quits.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace platform
