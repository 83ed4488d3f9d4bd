#pragma once

#include "platform/Window.h"

#include <functional>

class QWidget;

namespace platform {

// The one way the program quits: hide the connect windows, close every session window (hidden ones
// too), then every other window, then the controller, then end the event loop. A window that refuses
// to close (Event_CancelClose) stops the quit; the windows closed before it stay closed.
class OrderlyQuit
{
public:
    // Which window is which; by default the window's own windowRole().
    using Classify = std::function<WindowRole(QWidget *)>;

    // True when every window closed and the event loop was told to end.
    static bool run(const Classify &classify = {});
    static WindowRole roleOf(QWidget *window);
    // True while run() closes the windows.
    static bool running();
};

} // namespace platform
