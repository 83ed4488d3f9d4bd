#pragma once

class QMainWindow;
class QToolBar;

namespace platform {

// The window toolbar calls of the program, on a QMainWindow's toolbars.
class ToolbarUtilities
{
public:
    // Shows or hides the window's toolbars.
    static void ToolbarVisible(QMainWindow *window, bool visible);
    // 0 default, 1 icon and label, 2 icon only, 3 label only; other values change nothing.
    static void DisplayMode(QToolBar *toolbar, int mode);
    // 0 default, 1 normal (32 pixels), 2 small (24 pixels); other values change nothing.
    static void DisplaySize(QToolBar *toolbar, int size);
    // Whether the window offers the user a way to show and hide its toolbars (its context menu).
    static void HasToolbarButton(QMainWindow *window, bool has);
};

} // namespace platform
