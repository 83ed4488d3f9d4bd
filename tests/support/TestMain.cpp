#include "TestHome.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// The main of the tests that drive windows: a QApplication, offscreen unless told otherwise.
int main(int argc, char **argv)
{
    const std::unique_ptr<QTemporaryDir> home = makeTestHome();
    if (!home)
        return 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
