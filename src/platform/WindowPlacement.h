#pragma once

#include <QPoint>

class QWidget;

namespace platform {

// Moves a window, frame and all, to the middle of the primary screen's free area.
void centreOnScreen(QWidget *window);

// Shows a hidden window again at position. With a modal window open, some window managers place anew
// every window that is mapped again: the first move they make is undone, for a short while only, so the
// user's own moves stand.
void showAgainAt(QWidget *window, QPoint position);

} // namespace platform
