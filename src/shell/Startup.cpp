#include "shell/Startup.h"

#include "controller/VorrinWindow.h"
#include "platform/DocumentHandOver.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "shell/FileTypes.h"
#include "shell/MenuBar1.h"
#include "shell/MenuHandlers.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

std::unique_ptr<App> Startup()
{
    // Message boxes take their title from it; the executable's name has no blank.
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel Quenby"));
    FileTypes::Initialize();
    auto app = std::make_unique<App>();
    ApplicationAddMenuHandlers(*app);
    app->MenuBar()->installShortcutDispatcher();
    app->MenuBar()->showInDocumentWindows();
    VorrinWindow::instance();
    // Last, so it sees whether the controller opened a window that shows the menus.
    app->menuHost();
    return app;
}

void quitOrderlyAtLoopEnd()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (platform::WindowList::instance().find<VorrinWindow>())
            platform::OrderlyQuit::run();
    });
}

QStringList launchDocuments(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        } else if (!argument.isEmpty()) {
            paths.append(argument);
        }
    }
    return paths;
}

void receiveDocuments(App &app, platform::DocumentHandOver &handOver, const QStringList &atLaunch)
{
    QObject::connect(&handOver, &platform::DocumentHandOver::documentsReceived, &app,
        [&app](const QStringList &paths) { app.openDocuments(paths); });
    if (!atLaunch.isEmpty())
        QTimer::singleShot(0, &app, [&app, atLaunch] { app.openDocuments(atLaunch); });
}
