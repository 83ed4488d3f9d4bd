#include "shell/App.h"

#include "platform/Application.h"
#include "platform/MenuHost.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "shell/MenuBar1.h"

namespace {

App *theApp = nullptr;

} // namespace

App::App()
    : m_menuBar(std::make_unique<MenuBar1>())
{
    Q_ASSERT(!theApp);
    theApp = this;
    platform::Application::setExceptionHandler([this](const QString &what) { return Event_UnhandledException(what); });
    setBookmarksMenu(m_menuBar->BookmarksMenu());
    m_menuBar->setEnablingEvent([this] { Event_EnableMenuItems(); });
    // The Quit entry's own action, after its handler: the one orderly way out.
    connect(m_menuBar.get(), &platform::MenuModel::quitRequested, this, [] { platform::OrderlyQuit::run(); });
}

App::~App()
{
    delete m_menuHost.data();
    platform::Application::setExceptionHandler({});
    theApp = nullptr;
}

App *App::instance()
{
    return theApp;
}

platform::MenuModel *App::menuModel() const
{
    return m_menuBar.get();
}

bool App::Event_UnhandledException(const QString &)
{
    return false;
}

platform::MenuHost *App::menuHost()
{
    if (!m_menuHost) {
        m_menuHost = platform::openWindow<platform::MenuHost>(*m_menuBar);
        m_menuHost->setWindowTitle(QStringLiteral("Tarvel Quenby"));
        connect(m_menuHost, &platform::MenuHost::quitRequested, this, [] { platform::OrderlyQuit::run(); });
        m_menuHost->follow();
    }
    return m_menuHost;
}

void App::bringToFront()
{
    for (QWidget *w : platform::WindowList::instance().windows()) {
        if (w->isVisible()) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    platform::MenuHost *host = menuHost();
    host->show();
    host->raise();
    host->activateWindow();
}
