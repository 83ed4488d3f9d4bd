#include "PreferencesFixture.h"
#include "preferences/PreferencePanes.h"
#include "support/StartedProcess.h"
#include "support/WaitUntil.h"
#include "support/WindowManagerWait.h"
#include "support/XvfbDisplay.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>

// The saved pane under a real window manager: a private Xvfb display with openbox, where showing a window,
// placing it and changing its height take their time. The windows run in a child process of this test (the
// only one on X; this process stays offscreen).

namespace {

constexpr char OnDisplayVariable[] = "TQ_PREFERENCES_ON_DISPLAY";

TEST(PreferencesOnX11, TheSavedPaneComesBackUnderAWindowManager)
{
    XvfbDisplay display;
    const XvfbDisplay::Start started = display.start({ QStringLiteral("openbox") });
    ASSERT_NE(started, XvfbDisplay::Start::NotStarted);
    if (started != XvfbDisplay::Start::Running)
        GTEST_SKIP() << display.skipReason();
    EXPECT_TRUE(XvfbDisplay::passedOne(
        display.runUnderOpenbox(OnDisplayVariable, QStringLiteral("PreferencesOnDisplay.*"), 90000)));
}

// The half that runs on the private display, inside the child process.
class OnDisplay : public PreferencesFixture
{
public:
    void TestBody() override
    {
        startController();
        ASSERT_NO_FATAL_FAILURE(waitForWindowManager());

        for (const int pane : { 1, 2, 3 }) {
            const PreferencePane &expected = PreferencePanes::all[std::size_t(pane)];
            controller->MyCurrentPreferencesPagePanel = QString::number(pane);
            const QPoint pointer(40, 760);
            QCursor::setPos(pointer);
            ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == pointer; }, 5000));

            QElapsedTimer clock;
            clock.start();
            PreferencesWindow *window = openPreferences();
            const auto showsThePane = [&] {
                return window->windowTitle() == expected.caption && window->PagePanel1->currentIndex() == pane
                    && window->PagePanel1->isVisible() && window->contentHeight() == expected.height
                    && window->okbutton->isVisible();
            };
            // The window manager's answers to each step of the height come in late and may show an earlier
            // height for a moment: it is enough that the pane was there once.
            bool reached = false;
            waitUntil([&] { return reached = reached || showsThePane(); }, 15000);
            EXPECT_TRUE(reached) << "pane " << pane << " not there after " << clock.elapsed() << " ms; title "
                                 << window->windowTitle().toStdString() << ", content height "
                                 << window->contentHeight();

            // What the window manager made of it, once it has answered the last step: the pane stays, the
            // window's height on the display is the window's own with the buttons inside it, and only the
            // bottom edge moved (the content's top is where the General pane was centred).
            const auto centredTop = [&] {
                const int chrome = window->height() - window->contentHeight();
                const QRect opened(0, 0, 510, chrome + PreferencePanes::all[0].height);
                return window->screen()->availableGeometry().center().y() - opened.center().y();
            };
            const auto onDisplay = [&] { return window->windowHandle()->geometry(); };
            waitUntil(
                [&] {
                    return showsThePane() && onDisplay().height() == window->height()
                        && onDisplay().top() == centredTop();
                },
                15000);
            EXPECT_TRUE(showsThePane()) << "pane " << pane;
            const QRect ok(window->okbutton->mapTo(window, QPoint(0, 0)), window->okbutton->size());
            EXPECT_EQ(onDisplay().height(), window->height()) << "pane " << pane;
            EXPECT_EQ(onDisplay().height() - ok.top(), 40) << "pane " << pane;
            EXPECT_EQ(onDisplay().top(), centredTop()) << "pane " << pane;
            EXPECT_TRUE(window->mToolbar->button(pane)->isChecked());
            EXPECT_EQ(QCursor::pos(), pointer) << "pane " << pane;

            window->cancelbutton->click();
            EXPECT_FALSE(preferencesOpen());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

const bool onDisplayRegistered
    = XvfbDisplay::registerOnDisplay<OnDisplay>(OnDisplayVariable, "PreferencesOnDisplay", "TheSavedPaneComesBack");

} // namespace
