#include "platform/MenuHost.h"
#include "platform/MenuModel.h"
#include "platform/Window.h"
#include "platform/WindowList.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"
#include "support/WindowListReset.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using platform::MenuItem;
using platform::MenuItemKind;
using platform::MenuModel;

namespace {

class DocWin : public platform::Window<QMainWindow>
{
public:
    explicit DocWin(MenuModel &menus)
    {
        setObjectName(QStringLiteral("doc"));
        setMenuBar(menus.createMenuBar(this));
        edit = new QLineEdit(this);
        setCentralWidget(edit);
        resize(300, 200);
    }
    QLineEdit *edit;
};

class MenuBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MenuItem *file = menus.root().Append(std::make_unique<MenuItem>(QStringLiteral("FileMenu"), "&File"));
        file->Append(std::make_unique<MenuItem>(QStringLiteral("FileNewConnection"), "New Connection", "Cmd+N"));
        file->Append(std::make_unique<MenuItem>(QStringLiteral("FileSaveAs"), "Save As...", "Cmd+S", false));
        file->Append(std::make_unique<MenuItem>(QStringLiteral("Sep"), "-"));
        file->Append(
            std::make_unique<MenuItem>(QStringLiteral("FileQuit"), "Quit", "Cmd+Q", true, MenuItemKind::QuitMenuItem));
        file->Append(
            std::make_unique<MenuItem>(QStringLiteral("FileAbout"), "About", "", true, MenuItemKind::AppleMenuItem));
        MenuItem *edit = menus.root().Append(std::make_unique<MenuItem>(QStringLiteral("EditMenu"), "&Edit"));
        edit->Append(std::make_unique<MenuItem>(QStringLiteral("EditUndo"), "&Undo", "Cmd+Z"));
        MenuItem *remote = menus.root().Append(std::make_unique<MenuItem>(QStringLiteral("ActionsMenu"), "Remote"));
        remote->Append(std::make_unique<MenuItem>(QStringLiteral("RemoteRefresh"), "Refresh", "Cmd+R", false));
        remote->Append(std::make_unique<MenuItem>(QStringLiteral("RemoteGoBack"), "Go Back", "Cmd+z", false));
        remote->Append(std::make_unique<MenuItem>(QStringLiteral("RemoteReload"), "Reload", "Cmd+R", false));
        for (const char *name : { "FileNewConnection", "FileSaveAs", "RemoteRefresh", "RemoteGoBack", "RemoteReload" })
            menus.addMenuHandler(QString::fromLatin1(name), [this, name] {
                ran.append(QString::fromLatin1(name));
                return false;
            });
        menus.setEnablingEvent([this] {
            ++passes;
            for (const QString &name : enable)
                menus.find(name)->Enabled = true;
        });
        menus.installShortcutDispatcher();
    }

    void TearDown() override { deleteAllWindows(); }

    QAction *actionOf(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == text)
                return a;
        return nullptr;
    }

    MenuModel menus;
    QStringList ran;
    QStringList enable;
    int passes = 0;
};

} // namespace

TEST_F(MenuBarTest, ShortcutRunsThePassAndExactlyOneHandler)
{
    auto *win = platform::openWindow<DocWin>(menus);
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));

    // Disabled by the pass: nothing runs.
    QTest::keyClick(win->edit, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_GE(passes, 1);

    // Two enabled entries share the key: the first one runs, once.
    enable = { QStringLiteral("RemoteRefresh"), QStringLiteral("RemoteReload") };
    QTest::keyClick(win->edit, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList { "RemoteRefresh" });

    enable = { QStringLiteral("RemoteReload") };
    ran.clear();
    QTest::keyClick(win, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList { "RemoteReload" });

    // Through the window system, as a real key press comes: the window and then its focus widget see
    // the event, and the entry still runs once.
    ran.clear();
    win->edit->setFocus();
    QTest::keyClick(win->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList { "RemoteReload" });
}

TEST_F(MenuBarTest, KeyOfADisabledCommandStaysWithTheTextField)
{
    auto *win = platform::openWindow<DocWin>(menus);
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    win->edit->setFocus();
    QTest::keyClicks(win->edit, QStringLiteral("abc"));
    QTest::keyClick(win->edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(win->edit->text(), QString());
    EXPECT_TRUE(ran.isEmpty());

    // With Go Back enabled the same key goes back instead.
    QTest::keyClicks(win->edit, QStringLiteral("abc"));
    enable = { QStringLiteral("RemoteGoBack") };
    QTest::keyClick(win->edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList { "RemoteGoBack" });
    EXPECT_EQ(win->edit->text(), QStringLiteral("abc"));
}

TEST_F(MenuBarTest, MenusAreRebuiltAfterAPassEachTimeTheyOpen)
{
    menus.setApplicationMenuTitle(QStringLiteral("Tarvel Quenby"));
    auto *win = platform::openWindow<DocWin>(menus);
    QMenuBar *bar = win->menuBar();
    const QList<QAction *> top = bar->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->text(), QStringLiteral("Tarvel Quenby"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("&File"));
    QMenu *app = top[0]->menu();
    QMenu *file = top[1]->menu();

    // The application menu holds About, then Quit; the File menu keeps the rest.
    emit app->aboutToShow();
    QStringList appTexts;
    for (QAction *a : app->actions())
        appTexts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(appTexts, (QStringList { "About", "-", "Quit\tCtrl+Q" }));
    // About has nothing bound to it: it shows disabled, though its AutoEnable leaves it enabled.
    EXPECT_TRUE(menus.find(QStringLiteral("FileAbout"))->Enabled);
    EXPECT_FALSE(actionOf(app, QStringLiteral("About"))->isEnabled());

    emit file->aboutToShow();
    QAction *saveAs = actionOf(file, QStringLiteral("Save As..."));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_FALSE(saveAs->isEnabled());
    EXPECT_EQ(saveAs->text(), QStringLiteral("Save As...\tCtrl+S"));
    // Shown, not bound: Qt's own shortcut machinery never sees the key.
    EXPECT_TRUE(saveAs->shortcut().isEmpty());
    EXPECT_EQ(actionOf(file, QStringLiteral("Quit")), nullptr);

    const int before = passes;
    enable = { QStringLiteral("FileSaveAs") };
    emit file->aboutToShow();
    EXPECT_EQ(passes, before + 1);
    saveAs = actionOf(file, QStringLiteral("Save As..."));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    EXPECT_EQ(ran, QStringList { "FileSaveAs" });

    // An entry added later shows at the next opening; one removed while its action lives runs nothing.
    MenuItem *added
        = menus.find(QStringLiteral("FileMenu"))->Append(std::make_unique<MenuItem>(QStringLiteral("Late"), "Late"));
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    added->Icon = QIcon(picture);
    emit file->aboutToShow();
    QAction *late = actionOf(file, QStringLiteral("Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->icon().isNull());
    EXPECT_TRUE(actionOf(file, QStringLiteral("Save As..."))->icon().isNull());
    MenuItem *fileMenu = menus.find(QStringLiteral("FileMenu"));
    fileMenu->Remove(fileMenu->Count() - 1);
    late->trigger();
    EXPECT_EQ(ran, QStringList { "FileSaveAs" });
}

TEST_F(MenuBarTest, HostWindowKeepsTheMenusWhileNoOtherWindowShows)
{
    auto *host = platform::openWindow<platform::MenuHost>(menus);
    EXPECT_NE(host->menuBar(), nullptr);
    host->follow();
    EXPECT_TRUE(host->isVisible());

    auto *win = platform::openWindow<DocWin>(menus);
    win->show();
    EXPECT_TRUE(waitUntil([&] { return !host->isVisible(); }, 5000));

    win->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->isVisible());
}
