#pragma once

namespace platform {
class MenuItem;
}

// What of the application object the windows below the shell use: the window-ID counters by which
// connection pairs and sheets find one another, and the Bookmarks menu that the controller fills. The
// application object is made of it, so it lives from start-up to the end of the process. The counters
// start at 0 and are only ever increased by one before a new window takes the value, so 0 always means
// "no identifier yet".
class AppState
{
public:
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // The application object's state; nullptr before it is made and after it is gone.
    static AppState *instance();

    int SessionWindowIDManager = 0;
    int ConnectWindowIDManager = 0;
    int NewFolderWindowIDManager = 0;
    int RestoreItemWindowIDManager = 0;
    int RenameWindowIDManager = 0;
    // A counter's next identifier for a new sheet; 0 without an application object.
    static int nextWindowId(int AppState::*counter);

    // The menu bar's Bookmarks menu; nullptr without an application object.
    static platform::MenuItem *BookmarksMenu();

protected:
    AppState();
    ~AppState();
    void setBookmarksMenu(platform::MenuItem *menu) { m_bookmarksMenu = menu; }

private:
    platform::MenuItem *m_bookmarksMenu = nullptr;
};
