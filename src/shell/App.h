#pragma once

#include "controller/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class MenuBar1;
namespace platform {
class MenuHost;
class MenuItem;
class MenuModel;
} // namespace platform

// The program's application object: one per process, made at start-up before the controller and
// alive until the process ends. It holds the menu bar and the state the windows share (AppState: the
// window-ID counters and the Bookmarks menu).
class App : public QObject, public AppState
{
    Q_OBJECT
public:
    App();
    ~App() override;
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // The one application object; nullptr before it is made and after it is gone.
    static App *instance();

    // Every exception that reaches the application object is left to the default handling.
    bool Event_UnhandledException(const QString &what);

    // The menu bar; made with the application object, its handlers bound by name at start-up.
    MenuBar1 *MenuBar() const { return m_menuBar.get(); }
    // The same, as a menu model.
    platform::MenuModel *menuModel() const;
    // The rules of every enabling pass of the menu bar.
    void Event_EnableMenuItems();
    // A file handed to the program at launch or by a later launch: a bookmarks file is offered as the
    // bookmarks location, a desktop link file opens a connection.
    void Event_OpenDocument(const QString &path);
    // What a later launch handed over: each document opened in turn, or, with none, the program brought
    // to the front.
    void openDocuments(const QStringList &paths);
    // Brings the front-most visible window forward; with none visible, the menu host shows.
    void bringToFront();
    // The small window that keeps the menus while no other window shows them; made when none is open.
    platform::MenuHost *menuHost();

    // The menu commands; each returns false, so no command counts as handled.
    bool FileNewConnection_Action();
    bool FileQuit_Action();
    // The update window says that a check is coming, and the controller's timer runs the check.
    bool FileCheckforUpdates_Action();
    bool FileAboutTarvelQuenby_Action();
    bool PreferencesMenu_Action();
    bool RemoteRefresh_Action();
    bool RemoteGoBack_Action();
    bool RemoteGotoRoot_Action();
    bool RemoteDownload_Action();
    bool RemoteNewFolder_Action();
    bool RemoteRenameItem_Action();
    bool RemoteUpload_Action();
    bool RemoteRemove_Action();
    bool FileSaveAs_Action();
    bool FileSaveConnection_Action();
    bool RestoreMenuItem_Action();
    bool RemoveRestorableMenuItem_Action();
    bool HelpOnlineHelp_Action();
    bool HelpSambrelSite_Action();

private:
    std::unique_ptr<MenuBar1> m_menuBar;
    QPointer<platform::MenuHost> m_menuHost;
};
