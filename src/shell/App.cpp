#include "shell/App.h"

#include "platform/AppVersion.h"
#include "platform/Application.h"
#include "platform/MenuModel.h"
#include "update/UpdateDatabase.h"

namespace {

App *theApp = nullptr;

} // namespace

App::App()
    : m_menuBar(std::make_unique<platform::MenuModel>())
{
    // Empty until the controller's first reading of the bookmarks file.
    m_menuBar->root().Append(
        std::make_unique<platform::MenuItem>(QStringLiteral("BookmarksMenu"), QStringLiteral("Bookmarks")));
    Q_ASSERT(!theApp);
    theApp = this;
    platform::Application::setExceptionHandler([this](const QString &what) { return Event_UnhandledException(what); });
}

App::~App()
{
    platform::Application::setExceptionHandler({});
    // Waits for a reading still running; its time-outs bound the wait.
    global_db.reset();
    theApp = nullptr;
}

App *App::instance()
{
    return theApp;
}

QString App::ShortVersion()
{
    return platform::AppVersion::ShortVersion();
}

QString App::LongVersion()
{
    return platform::AppVersion::LongVersion();
}

int App::StageCode()
{
    return platform::AppVersion::StageCode();
}

int App::NonReleaseVersion()
{
    return platform::AppVersion::NonReleaseVersion();
}

QString App::ExecutableFile()
{
    return platform::AppVersion::ExecutableFile();
}

QDateTime App::BuildDate()
{
    return platform::AppVersion::BuildDate();
}

platform::MenuModel *App::menuModel() const
{
    return m_menuBar.get();
}

platform::MenuItem *App::BookmarksMenu()
{
    const App *app = instance();
    return app ? app->menuModel()->find(QStringLiteral("BookmarksMenu")) : nullptr;
}

bool App::Event_UnhandledException(const QString &)
{
    return false;
}
