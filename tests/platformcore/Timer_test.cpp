/*
 * Tests of platform::Timer, which runs an action after a period: once in Single mode, then
 * switching itself Off, or again and again in Multiple mode. QSignalSpy waits on the action signal
 * so the event loop runs and the timer can fire, and short waits that time out show that no
 * further runs came. Other cases check that the action may change the mode or the period from
 * inside a run. They also check that fire runs the action at once, with the same effect on the
 * mode as a timeout, and how setMode and setPeriod treat repeated, unknown and negative values.
 */
#include "platform/Timer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::Timer;

TEST(Timer, SingleModeRunsOnceThenSwitchesOff)
{
    // The period of 5 is short beside the spy's 2000 ms wait, so the run comes well within it.
    Timer timer(nullptr, 5, Timer::Single);
    int runs = 0;
    timer.setAction([&] { ++runs; });
    EXPECT_TRUE(timer.isRunning());
    QSignalSpy spy(&timer, &Timer::action);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timer.mode(), Timer::Off);
    EXPECT_FALSE(timer.isRunning());
    // A 50 ms wait that times out shows no second run after the switch to Off.
    EXPECT_FALSE(spy.wait(50));
    EXPECT_EQ(runs, 1);
}

TEST(Timer, MultipleModeRepeatsAndTheActionMaySwitchItOff)
{
    Timer timer(nullptr, 1, Timer::Multiple);
    int runs = 0;
    timer.setAction([&] {
        if (++runs == 3)
            timer.setMode(Timer::Off);
    });
    QSignalSpy spy(&timer, &Timer::action);
    // Each spy wait pumps the event loop until the next run. The loop ends once the action has run
    // three times or a wait times out.
    while (runs < 3 && spy.wait(2000)) { }
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(spy.wait(30));
}

TEST(Timer, ActionMayChangeThePeriod)
{
    // The first run comes soon, then the action sets a period no test waits for.
    Timer timer(nullptr, 1, Timer::Multiple);
    timer.setAction([&] { timer.setPeriod(600000); });
    QSignalSpy spy(&timer, &Timer::action);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(timer.period(), 600000);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_FALSE(spy.wait(50));
}

TEST(Timer, FireRunsTheActionAsTheClockWould)
{
    Timer off(nullptr, 10, Timer::Off);
    EXPECT_FALSE(off.isRunning());
    int runs = 0;
    off.setAction([&] { ++runs; });
    // Firing a timer that is Off still runs the action and leaves it Off.
    off.fire();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(off.mode(), Timer::Off);

    Timer single(nullptr, 600000, Timer::Off);
    single.setAction([&] { ++runs; });
    single.setMode(Timer::Single);
    EXPECT_TRUE(single.isRunning());
    // Firing a Single timer counts as its one run and switches it off, as a timeout would.
    single.fire();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(single.isRunning());

    Timer repeating(nullptr, 600000, Timer::Multiple);
    // With no action set, firing a Multiple timer only keeps it running.
    repeating.fire();
    EXPECT_TRUE(repeating.isRunning());
}

TEST(Timer, SettingTheSameModeKeepsTheWaitGoing)
{
    Timer timer(nullptr, 600000, Timer::Off);
    EXPECT_FALSE(timer.isRunning());
    timer.setMode(Timer::Multiple);
    EXPECT_TRUE(timer.isRunning());
    timer.setMode(Timer::Multiple);
    EXPECT_TRUE(timer.isRunning());
    // Unknown modes change nothing.
    timer.setMode(7);
    EXPECT_EQ(timer.mode(), Timer::Multiple);
    timer.setMode(Timer::Off);
    EXPECT_FALSE(timer.isRunning());
    // A negative period is stored as 0, and with the mode Off nothing starts.
    timer.setPeriod(-5);
    EXPECT_EQ(timer.period(), 0);
    EXPECT_FALSE(timer.isRunning());
}
