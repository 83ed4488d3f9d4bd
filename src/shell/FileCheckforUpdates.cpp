#include "controller/UpdateCheck.h"
#include "controller/VorrinWindow.h"
#include "shell/App.h"
#include "update/downloadupdatewindow.h"

bool App::FileCheckforUpdates_Action()
{
    VorrinWindow *controller = VorrinWindow::instance();
    downloadupdatewindow *window = controller->updateCheck().updateWindow();
    window->show();
    window->raise();
    window->setCheckingAppearance();
    // The check runs from the controller's timer, 900 ms from now; this command does not wait for it.
    controller->usercheckingforupdates->setMode(platform::Timer::Multiple);
    return false;
}
