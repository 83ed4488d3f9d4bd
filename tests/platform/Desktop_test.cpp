/*
 * Checks that Desktop::launch passes arguments straight to the program, with no shell, and fails
 * for a missing program, and that empty targets are refused.
 */
#include "platform/Desktop.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(Desktop, LaunchesWithoutAShellAndRefusesNothingToOpen)
{
    EXPECT_TRUE(platform::Desktop::launch(QStringLiteral("/bin/true"), { QStringLiteral("; rm -rf /") }));
    EXPECT_FALSE(platform::Desktop::launch(QStringLiteral("/nonexistent/program"), {}));
    EXPECT_FALSE(platform::Desktop::openUrl(QUrl()));
    EXPECT_FALSE(platform::Desktop::showFolder(QString()));
}
