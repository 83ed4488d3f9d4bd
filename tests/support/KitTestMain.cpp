#include "FreshCase.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of the kit's tests and of pure code: a QCoreApplication, so they link neither Qt Gui nor Widgets.
int main(int argc, char **argv)
{
    const std::unique_ptr<QTemporaryDir> home = makeTestHome();
    if (!home)
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCase(home->path()));
    return RUN_ALL_TESTS();
}
