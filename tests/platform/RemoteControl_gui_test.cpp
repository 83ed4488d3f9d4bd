#include "platform/RemoteControl.h"
#include "platform/ToolbarUtilities.h"
#include "platform/Window.h"
#include "platform/WindowList.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using platform::RemoteControl;
using platform::ToolbarUtilities;

namespace {

class PaneWin : public platform::Window<QMainWindow>
{
public:
    PaneWin()
    {
        toolbar = addToolBar(QStringLiteral("panes"));
        button = new QPushButton(QStringLiteral("Network"), this);
        setCentralWidget(button);
        setGeometry(100, 100, 300, 200);
    }
    QToolBar *toolbar;
    QPushButton *button;
};

} // namespace

TEST(RemoteControl, ClickReachesOurOwnWidgetAndCompletesAfterThePointerMovedBack)
{
    auto *win = platform::openWindow<PaneWin>();
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    QSignalSpy clicked(win->button, &QPushButton::clicked);

    const QPoint onButton = win->button->mapToGlobal(win->button->rect().center());
    EXPECT_TRUE(RemoteControl::MacMouseClick(onButton.x(), onButton.y(), true, true, false));
    EXPECT_TRUE(win->button->isDown());
    // The release is given where the pointer was before: it still ends the click on the button.
    EXPECT_TRUE(RemoteControl::MacMouseClick(5000, 5000, true, false, false));
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_FALSE(win->button->isDown());

    // No release without a press, and no press where none of our windows is.
    EXPECT_FALSE(RemoteControl::MacMouseClick(onButton.x(), onButton.y(), false, false, false));
    EXPECT_FALSE(RemoteControl::MacMouseClick(5000, 5000, false, true, false));
    EXPECT_EQ(clicked.size(), 1);
    delete win;
}

TEST(RemoteControl, FrontProcessActivatesOurFrontWindow)
{
    auto *back = platform::openWindow<PaneWin>();
    auto *front = platform::openWindow<PaneWin>();
    back->show();
    front->show();
    front->hide();
    RemoteControl::MacFrontProcessName(QStringLiteral("Tarvel Quenby"));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::WindowList::instance().frontMost(), back);
    EXPECT_TRUE(QTest::qWaitForWindowActive(back));
    delete back;
    delete front;
}

TEST(ToolbarUtilities, MapsTheToolbarCallsOntoQtToolbars)
{
    PaneWin win;
    struct ModeCase
    {
        int mode;
        Qt::ToolButtonStyle style;
    };
    for (const ModeCase &c : { ModeCase { 2, Qt::ToolButtonIconOnly }, ModeCase { 3, Qt::ToolButtonTextOnly },
             ModeCase { 1, Qt::ToolButtonTextUnderIcon }, ModeCase { 9, Qt::ToolButtonTextUnderIcon },
             ModeCase { 0, Qt::ToolButtonTextUnderIcon } }) {
        ToolbarUtilities::DisplayMode(win.toolbar, c.mode);
        EXPECT_EQ(win.toolbar->toolButtonStyle(), c.style) << c.mode;
    }
    struct SizeCase
    {
        int size;
        int pixels;
    };
    for (const SizeCase &c :
        { SizeCase { 2, 24 }, SizeCase { 1, 32 }, SizeCase { 2, 24 }, SizeCase { -1, 24 }, SizeCase { 0, 32 } }) {
        ToolbarUtilities::DisplaySize(win.toolbar, c.size);
        EXPECT_EQ(win.toolbar->iconSize(), QSize(c.pixels, c.pixels)) << c.size;
    }

    win.show();
    ToolbarUtilities::ToolbarVisible(&win, false);
    EXPECT_FALSE(win.toolbar->isVisible());
    ToolbarUtilities::ToolbarVisible(&win, true);
    EXPECT_TRUE(win.toolbar->isVisible());

    ToolbarUtilities::HasToolbarButton(&win, false);
    EXPECT_EQ(win.contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_FALSE(win.toolbar->toggleViewAction()->isEnabled());
    ToolbarUtilities::HasToolbarButton(&win, true);
    EXPECT_EQ(win.contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_TRUE(win.toolbar->toggleViewAction()->isEnabled());

    // No window, no toolbar: nothing happens.
    ToolbarUtilities::ToolbarVisible(nullptr, true);
    ToolbarUtilities::DisplayMode(nullptr, 1);
    ToolbarUtilities::DisplaySize(nullptr, 1);
    ToolbarUtilities::HasToolbarButton(nullptr, true);
}
