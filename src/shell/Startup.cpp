#include "shell/Startup.h"

#include "controller/VorrinWindow.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "shell/FileTypes.h"

#include <QCoreApplication>

std::unique_ptr<App> Startup()
{
    FileTypes::Initialize();
    auto app = std::make_unique<App>();
    VorrinWindow::instance();
    return app;
}

void quitOrderlyAtLoopEnd()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (platform::WindowList::instance().find<VorrinWindow>())
            platform::OrderlyQuit::run();
    });
}
