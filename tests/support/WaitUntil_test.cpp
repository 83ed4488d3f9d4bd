#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A condition may hold for a moment only: a frame on the screen until the next one is set, an idle socket
// until the next request. The look that saw it hold is the answer; another look after the wait could miss it.
TEST(WaitUntil, AConditionSeenToHoldIsReportedThoughItHoldsNoLonger)
{
    // It holds at the second look, the first the loop makes, and never again.
    int looks = 0;
    EXPECT_TRUE(waitUntil([&] { return ++looks == 2; }, 1000));
    EXPECT_EQ(looks, 2);
}

// The program's orderly quit ends every event loop at once, the wait's too: the wait then looks once more, and a
// condition met as the program quit holds.
TEST(WaitUntil, AWaitTheProgramsQuitEndsLooksOnceMore)
{
    bool quitting = false;
    QTimer::singleShot(0, [&] {
        quitting = true;
        QCoreApplication::exit(0);
    });
    EXPECT_TRUE(waitUntil([&] { return quitting; }, 10000));
}

TEST(WaitUntil, AConditionThatNeverHoldsIsReportedOnceItsTimeIsUp)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntil([] { return false; }, 50));
    EXPECT_GE(clock.elapsed(), 50);
}

} // namespace
