#include "shell/App.h"

#include "platform/AppVersion.h"
#include "platform/Application.h"
#include "update/UpdateDatabase.h"

namespace {

App *theApp = nullptr;

} // namespace

App::App()
{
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

bool App::Event_UnhandledException(const QString &)
{
    return false;
}
