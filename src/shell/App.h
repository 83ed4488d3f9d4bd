#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {
class MenuItem;
class MenuModel;
} // namespace platform

class UpdateDatabase;

// The program's application object: one per process, made at start-up before the controller and
// alive until the process ends. It holds the window-ID counters by which connection pairs and sheets
// find one another, and the update database connection. The counters start at 0 and are only ever
// increased by one before a new window takes the value, so 0 always means "no identifier yet".
class App : public QObject
{
    Q_OBJECT
public:
    App();
    ~App() override;
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // The one application object; nullptr before it is made and after it is gone.
    static App *instance();

    int SessionWindowIDManager = 0;
    int ConnectWindowIDManager = 0;
    // The update database; made by the controller when it opens, read only by an update check.
    std::unique_ptr<UpdateDatabase> global_db;
    int NewFolderWindowIDManager = 0;
    int RestoreItemWindowIDManager = 0;
    int RenameWindowIDManager = 0;

    // The application's version data, as the build fixed it.
    static QString ShortVersion();
    static QString LongVersion();
    static int StageCode();
    static int NonReleaseVersion();
    static QString ExecutableFile();
    static QDateTime BuildDate();

    // Every exception that reaches the application object is left to the default handling.
    bool Event_UnhandledException(const QString &what);

    // The menu bar, made with the application object, as the layers below the shell reach it.
    platform::MenuModel *menuModel() const;
    // The menu bar's Bookmarks menu, which the controller fills; nullptr when there is none.
    static platform::MenuItem *BookmarksMenu();

    // "Check for Updates...": the update window says that a check is coming, and the controller's
    // timer runs the check the user asked for; returns false, as every menu command does.
    bool FileCheckforUpdates_Action();

private:
    std::unique_ptr<platform::MenuModel> m_menuBar;
};
