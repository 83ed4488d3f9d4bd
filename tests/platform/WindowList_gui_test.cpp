#include "platform/Window.h"
#include "platform/WindowList.h"
#include "support/QtPrinters.h"
#include "support/WindowListReset.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <gtest/gtest.h>

using platform::WindowList;

namespace {

class DocWin : public platform::Window<QMainWindow>
{
public:
    explicit DocWin(QString name)
    {
        setObjectName(name);
        resize(200, 100);
    }
};

class Sheet : public platform::Window<QDialog>
{
public:
    explicit Sheet(QWidget *parent)
        : Window(parent)
    {
        setObjectName(QStringLiteral("sheet"));
    }
};

QStringList order()
{
    QStringList names;
    for (QWidget *w : WindowList::instance().windows())
        names.append(w->objectName());
    return names;
}

// Every case starts and ends with an empty list.
class WindowListTest : public testing::Test
{
protected:
    void TearDown() override
    {
        deleteAllWindows();
        EXPECT_EQ(WindowList::instance().windowCount(), 0);
    }

    DocWin *open(const char *name) { return platform::openWindow<DocWin>(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(WindowListTest, NewWindowsGoInFrontAndShowRaiseActivateMoveToFront)
{
    DocWin *a = open("a");
    DocWin *b = open("b");
    DocWin *c = open("c");
    EXPECT_EQ(order(), (QStringList { "c", "b", "a" }));
    EXPECT_EQ(WindowList::instance().frontMost(), c);
    EXPECT_EQ(WindowList::instance().window(2), a);
    EXPECT_EQ(WindowList::instance().window(3), nullptr);

    a->show();
    EXPECT_EQ(order(), (QStringList { "a", "c", "b" }));
    b->show();
    c->show();
    EXPECT_EQ(order(), (QStringList { "c", "b", "a" }));
    a->raise();
    EXPECT_EQ(order(), (QStringList { "a", "c", "b" }));
    b->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(order().front(), QStringLiteral("b"));
}

TEST_F(WindowListTest, HideMovesToTheBackAndWalksSeeHiddenWindows)
{
    DocWin *a = open("a");
    DocWin *b = open("b");
    a->show();
    b->show();
    EXPECT_EQ(order(), (QStringList { "b", "a" }));
    b->hide();
    EXPECT_EQ(order(), (QStringList { "a", "b" }));
    EXPECT_EQ(WindowList::instance().windowCount(), 2);
    EXPECT_EQ(WindowList::instance().find<DocWin>([](DocWin *w) { return !w->isVisible(); }), b);
    // A window made and never shown is in the walk as well.
    DocWin *hidden = open("hidden");
    EXPECT_EQ(WindowList::instance().find<DocWin>(), hidden);
}

TEST_F(WindowListTest, SheetNeverReplacesItsParentAsFrontWindow)
{
    DocWin *a = open("a");
    DocWin *b = open("b");
    a->show();
    b->show();
    // Shown on a window in the back, the sheet stays there with it.
    auto *sheet = platform::openWindow<Sheet>(a);
    EXPECT_EQ(order(), (QStringList { "b", "a", "sheet" }));
    sheet->open();
    EXPECT_EQ(order(), (QStringList { "b", "a", "sheet" }));
    // Raised or activated, it brings its window to the front and stays behind it.
    sheet->raise();
    EXPECT_EQ(order(), (QStringList { "a", "sheet", "b" }));
    b->raise();
    EXPECT_EQ(order(), (QStringList { "b", "a", "sheet" }));
    sheet->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(order(), (QStringList { "a", "sheet", "b" }));
    // A window-modal dialog whose parent is not in the list is an ordinary window.
    QWidget stranger;
    auto *loose = new Sheet(&stranger);
    loose->setObjectName(QStringLiteral("loose"));
    loose->setWindowModality(Qt::WindowModal);
    WindowList::instance().add(loose);
    EXPECT_EQ(order().front(), QStringLiteral("loose"));
    delete loose;
}

TEST_F(WindowListTest, ClosedAndDestroyedWindowsLeave)
{
    DocWin *a = open("a");
    DocWin *b = open("b");
    QPointer<DocWin> closing = open("c");
    closing->show();
    EXPECT_TRUE(closing->close());
    // Gone from the list at once, deleted a little later.
    EXPECT_EQ(order(), (QStringList { "b", "a" }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());

    delete b;
    EXPECT_EQ(order(), QStringList { "a" });
    // A plain widget can be registered too, and leaves when destroyed.
    auto *plain = new QWidget;
    plain->setObjectName(QStringLiteral("plain"));
    WindowList::instance().add(plain);
    WindowList::instance().add(plain);
    EXPECT_EQ(order(), (QStringList { "plain", "a" }));
    delete plain;
    EXPECT_EQ(order(), QStringList { "a" });
    a->hide();
    EXPECT_EQ(order(), QStringList { "a" });
}

TEST_F(WindowListTest, DialogKeptForReuseStaysInTheListWhenDone)
{
    DocWin *a = open("a");
    a->show();
    QPointer<Sheet> rename = platform::openWindow<Sheet>(a);
    rename->setAttribute(Qt::WA_DeleteOnClose, false);
    rename->open();
    EXPECT_EQ(order(), (QStringList { "a", "sheet" }));
    rename->accept();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(rename.isNull());
    EXPECT_FALSE(rename->isVisible());
    EXPECT_EQ(order(), (QStringList { "a", "sheet" }));

    // A dialog left to the default is deleted once done (accept() sends it no close event: it waits at
    // the back until then).
    QPointer<Sheet> error = platform::openWindow<Sheet>(a);
    error->setObjectName(QStringLiteral("error"));
    error->open();
    error->accept();
    EXPECT_EQ(order(), (QStringList { "a", "sheet", "error" }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(order(), (QStringList { "a", "sheet" }));
}

namespace {

// Records what its open event sees.
class Controller : public platform::Window<QWidget>
{
public:
    Controller() { setObjectName(QStringLiteral("controller")); }
    void Event_Open() override
    {
        ++opens;
        registeredDuringOpen = WindowList::instance().contains(this);
        frontDuringOpen = WindowList::instance().frontMost() == this;
        accessorDuringOpen = platform::singleInstance<Controller>();
    }
    bool Event_CancelClose() override { return refuseClose; }
    void Event_Close() override { ++*closes; }

    static inline int opens = 0;
    bool registeredDuringOpen = false;
    bool frontDuringOpen = false;
    Controller *accessorDuringOpen = nullptr;
    bool refuseClose = false;
    std::shared_ptr<int> closes = std::make_shared<int>(0);
};

} // namespace

TEST_F(WindowListTest, FactoryOpensAfterRegistrationAndAccessorFindsTheWindowDuringIt)
{
    Controller::opens = 0;
    Controller *controller = platform::singleInstance<Controller>();
    EXPECT_EQ(Controller::opens, 1);
    EXPECT_TRUE(controller->registeredDuringOpen);
    EXPECT_TRUE(controller->frontDuringOpen);
    EXPECT_EQ(controller->accessorDuringOpen, controller);
    EXPECT_EQ(platform::singleInstance<Controller>(), controller);
    EXPECT_EQ(Controller::opens, 1);

    // A window that refuses to close stays the instance; once closed, the next call makes a new one.
    controller->refuseClose = true;
    EXPECT_FALSE(controller->close());
    EXPECT_EQ(platform::singleInstance<Controller>(), controller);
    controller->refuseClose = false;
    const std::shared_ptr<int> closes = controller->closes;
    EXPECT_TRUE(controller->close());
    EXPECT_EQ(*closes, 1);
    Controller *next = platform::singleInstance<Controller>();
    EXPECT_EQ(Controller::opens, 2);
    EXPECT_EQ(WindowList::instance().windowCount(), 1);
    EXPECT_EQ(WindowList::instance().frontMost(), next);
}
