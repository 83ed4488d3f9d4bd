#include "preferences/PaneHeightAnimation.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs the animation on a window that takes every height it is given; the heights set, tick by tick.
std::vector<int> heights(PaneHeightAnimation &animation, int from, int maxTicks = 50)
{
    std::vector<int> set;
    int height = from;
    for (int i = 0; i < maxTicks; ++i) {
        const PaneHeightAnimation::Tick tick = animation.tick(height);
        set.push_back(tick.height);
        height = tick.height;
        if (tick.done)
            break;
    }
    return set;
}

TEST(PaneHeightAnimation, MovesTwentyPixelsATickAndLandsOnThePaneHeight)
{
    const struct
    {
        int from;
        int to;
        std::vector<int> ticks;
    } cases[] = {
        { 366, 240, { 346, 326, 306, 286, 266, 246, 240 } }, // General to Restore
        { 366, 269, { 346, 326, 306, 286, 269 } }, // General to Network
        { 366, 198, { 346, 326, 306, 286, 266, 246, 226, 206, 198 } }, // General to Advanced
        { 240, 366, { 260, 280, 300, 320, 340, 360, 366 } }, // Restore to General
        { 198, 269, { 218, 238, 258, 269 } }, // Advanced to Network
        { 366, 366, { 366 } }, // the pane already shown: done at the first tick
        { 250, 240, { 240 } }, // within 20 pixels, both ends included
        { 220, 240, { 240 } }, { 219, 240, { 239, 240 } }, // 21 pixels short: one step, then the landing
        { 522, 366, { 502, 482, 462, 442, 422, 402, 382, 366 } }, // as built, to the first pane
    };
    for (const auto &c : cases) {
        PaneHeightAnimation animation;
        animation.setTarget(c.to);
        EXPECT_EQ(heights(animation, c.from), c.ticks) << c.from << " to " << c.to;
    }
}

TEST(PaneHeightAnimation, ANewTargetMidWayTurnsTheMoveTowardIt)
{
    // Advanced pressed, then Restore after two ticks.
    PaneHeightAnimation animation;
    animation.setTarget(198);
    EXPECT_EQ(animation.tick(366), (PaneHeightAnimation::Tick { 346, false }));
    EXPECT_EQ(animation.tick(346), (PaneHeightAnimation::Tick { 326, false }));
    animation.setTarget(240);
    EXPECT_EQ(heights(animation, 326), (std::vector<int> { 306, 286, 266, 246, 240 }));

    // Down toward Advanced, then back up to General.
    animation.setTarget(198);
    EXPECT_EQ(animation.tick(240), (PaneHeightAnimation::Tick { 220, false }));
    animation.setTarget(366);
    EXPECT_EQ(heights(animation, 220), (std::vector<int> { 240, 260, 280, 300, 320, 340, 360, 366 }));
}

TEST(PaneHeightAnimation, AHeightThatStopsChangingEndsTheAnimationOnTheTarget)
{
    // A window manager that keeps the window at 366 whatever it is asked.
    PaneHeightAnimation held;
    held.setTarget(198);
    EXPECT_EQ(held.tick(366), (PaneHeightAnimation::Tick { 346, false }));
    EXPECT_EQ(held.tick(366), (PaneHeightAnimation::Tick { 198, true }));

    // One that takes every other step still lets the move go on.
    PaneHeightAnimation slow;
    slow.setTarget(240);
    EXPECT_EQ(slow.tick(366), (PaneHeightAnimation::Tick { 346, false }));
    EXPECT_EQ(slow.tick(346), (PaneHeightAnimation::Tick { 326, false }));
    EXPECT_EQ(slow.tick(326), (PaneHeightAnimation::Tick { 306, false }));

    // A finished animation starts the next one afresh: its first tick is no stall.
    PaneHeightAnimation again;
    again.setTarget(240);
    EXPECT_EQ(heights(again, 366).back(), 240);
    again.setTarget(366);
    EXPECT_EQ(again.tick(240), (PaneHeightAnimation::Tick { 260, false }));
}

} // namespace
