#pragma once

#include <optional>

// The preferences window's change of height between panes: each tick moves the height 20 pixels toward the
// target, and a tick within 20 pixels of it lands on it exactly. A tick that finds the height where the tick
// before left it (a window manager that holds the window's size) lands too, so the animation always ends
// and the buttons below the panes always come back.
class PaneHeightAnimation
{
public:
    static constexpr int StepPixels = 20;

    struct Tick
    {
        int height;
        // The target is reached: show the pane and stop.
        bool done;

        bool operator==(const Tick &) const = default;
    };

    // A new target may come while the animation runs; it goes on toward that one.
    void setTarget(int target) { m_target = target; }
    int target() const { return m_target; }

    // One tick, given the height the window has now: the height to set, and whether that is the last.
    Tick tick(int height);

private:
    int m_target = 0;
    // The height the previous tick found; none before the first tick of an animation.
    std::optional<int> m_previous;
};
