#include "platform/QuitSignals.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class Controller : public platform::Window<QWidget>
{
public:
    bool *closed = nullptr;
    platform::WindowRole windowRole() const override { return platform::WindowRole::Controller; }
    void Event_Close() override { *closed = true; }
};

TEST(QuitSignals, TerminationClosesTheWindowsInOrderAndEndsTheLoop)
{
    QObject owner;
    ASSERT_TRUE(platform::QuitSignals::install(&owner));
    EXPECT_FALSE(platform::QuitSignals::install(&owner));

    bool closed = false;
    platform::openWindow<Controller>()->closed = &closed;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Ends the test's loop should the signal be lost.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(platform::WindowList::instance().windowCount(), 0);
}

} // namespace
