#include "FreshCase.h"
#include "TestHome.h"
#include "WindowListReset.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Each case ends with none of the program's windows left, so the next one starts on fresh single windows
// (the controller, the preferences, ... are found in the window list or made anew) and a fresh home.
class FreshProgram : public FreshCase
{
public:
    using FreshCase::FreshCase;

    void OnTestEnd(const testing::TestInfo &test) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deleteAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreshCase::OnTestEnd(test);
    }
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgram(home->path()));
    return RUN_ALL_TESTS();
}
