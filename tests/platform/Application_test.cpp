/*
 * Checks that Application::guarded returns false after an exception and gives the handler its
 * message, or "an exception of unknown type" for a non-standard one, and that with no handler, or
 * a handler returning false, the process exits with UnhandledExitStatus.
 */
#include "platform/Application.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::Application;

namespace {

// Clears the handler when a case ends, so a lambda capturing that case's locals never outlives
// them.
struct HandlerReset
{
    ~HandlerReset() { Application::setExceptionHandler({}); }
};

} // namespace

TEST(UnhandledException, GoesToTheRegisteredHandler)
{
    HandlerReset reset;
    QStringList seen;
    Application::setExceptionHandler([&](const QString &what) {
        seen.append(what);
        return true;
    });
    EXPECT_FALSE(Application::guarded([]() -> bool { throw std::runtime_error("lost window"); }));
    EXPECT_FALSE(Application::guarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(Application::guarded([] { return true; }));
    EXPECT_EQ(seen, (QStringList { "lost window", "an exception of unknown type" }));
}

TEST(UnhandledExceptionDeathTest, UnhandledOneEndsTheProcessWithAMessage)
{
    // The threadsafe style runs each death check in a freshly started copy of this binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Application::guarded([]() -> bool { throw std::logic_error("nil object"); }),
        testing::ExitedWithCode(Application::UnhandledExitStatus), "unhandled exception: nil object");
    EXPECT_EXIT(
        {
            Application::setExceptionHandler([](const QString &) { return false; });
            Application::guarded([]() -> bool { throw 1; });
        },
        testing::ExitedWithCode(Application::UnhandledExitStatus), "unknown type");
}
