#pragma once

#include <QString>

namespace platform {

// Synthetic input into the program's own windows only: nothing reaches another program.
class RemoteControl
{
public:
    // With MouseButton1 down: a press at the global point on the widget of ours there; with it up: the
    // release to the widget that got the press, at the press point, so the click completes. The
    // pointer moves to the point when asked. False when no widget of ours is there (or nothing was
    // pressed).
    static bool MacMouseClick(double x, double y, bool updateMouseCursorPosition, bool MouseButton1, bool MouseButton2);
    // Raises and activates the program's front visible window; names of other programs are ignored.
    static void MacFrontProcessName(const QString &name);
};

} // namespace platform
