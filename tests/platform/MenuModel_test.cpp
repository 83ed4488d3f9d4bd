#include "platform/MenuModel.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::MenuItem;
using platform::MenuItemKind;
using platform::MenuModel;

namespace {

std::unique_ptr<MenuItem> item(
    const char *name, const char *shortcut, bool autoEnable, MenuItemKind kind = MenuItemKind::Normal)
{
    return std::make_unique<MenuItem>(
        QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(shortcut), autoEnable, kind);
}

QKeyEvent press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers);
}

// A small bar: Edit's Undo and Remote's Go Back share Command-Z, as do Cut and Go to Root.
class MenuModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MenuItem *file = menus.root().Append(item("FileMenu", "", true));
        file->Append(item("FileNewConnection", "Cmd+N", true));
        file->Append(item("FileSaveAs", "Cmd+S", false));
        file->Append(std::make_unique<MenuItem>(QStringLiteral("Sep"), QStringLiteral("-")));
        file->Append(item("FileQuit", "Cmd+Q", true, MenuItemKind::QuitMenuItem));
        MenuItem *edit = menus.root().Append(item("EditMenu", "", true));
        edit->Append(item("EditUndo", "Cmd+Z", true));
        edit->Append(item("EditCut", "Cmd+X", true));
        MenuItem *remote = menus.root().Append(item("ActionsMenu", "", true));
        remote->Append(item("RemoteGoBack", "Cmd+z", false));
        remote->Append(item("RemoteGotoRoot", "Cmd+x", false));
        remote->Append(item("RemoteNewFolder", "Cmd+Shift+N", false));

        for (const char *name :
            { "FileNewConnection", "FileSaveAs", "FileQuit", "RemoteGoBack", "RemoteGotoRoot", "RemoteNewFolder" }) {
            menus.addMenuHandler(QString::fromLatin1(name), [this, name] {
                ran.append(QString::fromLatin1(name));
                return false;
            });
        }
        menus.setEnablingEvent([this] {
            ++passes;
            enabledDuringPass = menus.find(QStringLiteral("FileSaveAs"))->Enabled;
            menus.find(QStringLiteral("FileNewConnection"))->Enabled = true;
            if (sessionInFront) {
                menus.find(QStringLiteral("RemoteGoBack"))->Enabled = true;
                menus.find(QStringLiteral("RemoteNewFolder"))->Enabled = true;
                menus.find(QStringLiteral("FileSaveAs"))->Enabled = true;
            }
        });
    }

    MenuModel menus;
    QStringList ran;
    int passes = 0;
    bool enabledDuringPass = true;
    bool sessionInFront = false;
};

} // namespace

TEST(MenuShortcut, CommandIsControlAndLetterCaseNamesTheSameKey)
{
    struct Case
    {
        const char *text;
        QKeyCombination key;
    };
    const Case cases[] = {
        { "Cmd+N", QKeyCombination(Qt::ControlModifier, Qt::Key_N) },
        { "Cmd+z", QKeyCombination(Qt::ControlModifier, Qt::Key_Z) },
        { "Cmd+Z", QKeyCombination(Qt::ControlModifier, Qt::Key_Z) },
        { "Cmd+Shift+O", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O) },
        { "Cmd+=", QKeyCombination(Qt::ControlModifier, Qt::Key_Equal) },
        { "Cmd+,", QKeyCombination(Qt::ControlModifier, Qt::Key_Comma) },
        { "Cmd++", QKeyCombination(Qt::ControlModifier, Qt::Key_Plus) },
        { "", QKeyCombination::fromCombined(0) },
        { "N", QKeyCombination::fromCombined(0) },
        { "Cmd+", QKeyCombination::fromCombined(0) },
        { "Cmd+Shift+", QKeyCombination::fromCombined(0) },
        { "Cmd+NN", QKeyCombination::fromCombined(0) },
        { "Cmd+\xc3\xa9", QKeyCombination::fromCombined(0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MenuItem::parseShortcut(QString::fromUtf8(c.text)), c.key);
    }
}

TEST_F(MenuModelTest, PassDisablesManualEntriesBeforeTheEnablingEvent)
{
    menus.find(QStringLiteral("FileSaveAs"))->Enabled = true;
    menus.runEnablingPass();
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(enabledDuringPass);
    EXPECT_FALSE(menus.find(QStringLiteral("FileSaveAs"))->Enabled);
    EXPECT_FALSE(menus.find(QStringLiteral("RemoteGoBack"))->Enabled);
    EXPECT_TRUE(menus.find(QStringLiteral("EditUndo"))->Enabled);

    sessionInFront = true;
    menus.runEnablingPass();
    EXPECT_TRUE(menus.find(QStringLiteral("FileSaveAs"))->Enabled);
    sessionInFront = false;
    menus.runEnablingPass();
    EXPECT_FALSE(menus.find(QStringLiteral("FileSaveAs"))->Enabled);
}

TEST_F(MenuModelTest, KeyRunsThePassThenTheFirstEnabledEntryWithACommand)
{
    // Go Back is disabled by the pass: the key reaches nothing the program handles, and the text
    // editing keeps it.
    auto undo = press(Qt::Key_Z);
    menus.find(QStringLiteral("RemoteGoBack"))->Enabled = true;
    EXPECT_FALSE(menus.dispatchKey(undo));
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(ran.isEmpty());

    sessionInFront = true;
    EXPECT_TRUE(menus.dispatchKey(undo));
    EXPECT_EQ(ran, QStringList { "RemoteGoBack" });

    // Go to Root was never enabled: Command-X stays with Cut.
    auto cut = press(Qt::Key_X);
    EXPECT_FALSE(menus.dispatchKey(cut));

    // Modifiers must match exactly.
    ran.clear();
    auto newFolder = press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto newConnection = press(Qt::Key_N);
    EXPECT_TRUE(menus.dispatchKey(newFolder));
    EXPECT_TRUE(menus.dispatchKey(newConnection));
    EXPECT_EQ(ran, (QStringList { "RemoteNewFolder", "FileNewConnection" }));
    auto plainN = press(Qt::Key_N, Qt::NoModifier);
    EXPECT_FALSE(menus.dispatchKey(plainN));
}

TEST_F(MenuModelTest, KeyWithoutAnyEntryRunsNoPass)
{
    auto other = press(Qt::Key_J);
    EXPECT_FALSE(menus.dispatchKey(other));
    // Entries without a shortcut are no match for a key Qt cannot name.
    auto unknown = press(Qt::Key_unknown, Qt::NoModifier);
    EXPECT_FALSE(menus.dispatchKey(unknown));
    EXPECT_EQ(passes, 0);
}

TEST_F(MenuModelTest, OneKeyFiresExactlyOneOfTwoEnabledEntries)
{
    MenuItem *remote = menus.find(QStringLiteral("ActionsMenu"));
    remote->Append(item("RemoteDownload", "Cmd+d", true));
    remote->Append(item("AddBookmark", "Cmd+D", true));
    menus.addMenuHandler(QStringLiteral("RemoteDownload"), [this] {
        ran.append(QStringLiteral("RemoteDownload"));
        return false;
    });
    menus.addMenuHandler(QStringLiteral("AddBookmark"), [this] {
        ran.append(QStringLiteral("AddBookmark"));
        return false;
    });
    auto key = press(Qt::Key_D);
    EXPECT_TRUE(menus.dispatchKey(key));
    EXPECT_EQ(ran, QStringList { "RemoteDownload" });
}

TEST_F(MenuModelTest, QuitAsksToQuitAfterItsHandler)
{
    QSignalSpy quit(&menus, &MenuModel::quitRequested);
    menus.setEnablingEvent([] {});
    menus.addMenuHandler(QStringLiteral("FileQuit"), [&] {
        EXPECT_EQ(quit.size(), 0);
        ran.append(QStringLiteral("FileQuit"));
        return false;
    });
    auto key = press(Qt::Key_Q);
    EXPECT_TRUE(menus.dispatchKey(key));
    EXPECT_EQ(ran, QStringList { "FileQuit" });
    EXPECT_EQ(quit.size(), 1);
}

namespace {

// An entry class that runs its own command and enables itself, as bookmark entries do.
class SelfRunningItem : public MenuItem
{
public:
    SelfRunningItem(int &runs, bool &enable)
        : MenuItem(QStringLiteral("Bookmark"), QStringLiteral("ftp.example.org"), QStringLiteral("Cmd+D"), false)
        , m_runs(runs)
        , m_enable(enable)
    { }
    bool hasOwnAction() const override { return true; }
    void Action() override { ++m_runs; }
    void EnableMenu() override { Enabled = m_enable; }

private:
    int &m_runs;
    bool &m_enable;
};

} // namespace

TEST_F(MenuModelTest, EntriesMayRunAndEnableThemselves)
{
    int runs = 0;
    bool enable = false;
    menus.find(QStringLiteral("ActionsMenu"))->Append(std::make_unique<SelfRunningItem>(runs, enable));
    auto key = press(Qt::Key_D);
    EXPECT_FALSE(menus.dispatchKey(key));
    enable = true;
    EXPECT_TRUE(menus.dispatchKey(key));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(MenuModelTest, EntriesAreFoundByNameIgnoringCaseAndRemoved)
{
    MenuItem *remote = menus.find(QStringLiteral("actionsmenu"));
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->Count(), 3);
    EXPECT_EQ(menus.find(QStringLiteral("remotegoback")), remote->Item(0));
    EXPECT_EQ(remote->Item(0)->parentItem(), remote);
    EXPECT_EQ(menus.find(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(remote->Item(3), nullptr);
    EXPECT_EQ(remote->Item(-1), nullptr);
    remote->Remove(0);
    remote->Remove(7);
    EXPECT_EQ(remote->Count(), 2);
    EXPECT_EQ(menus.find(QStringLiteral("RemoteGoBack")), nullptr);

    // Taken out, an entry lives on with its owner and leaves the bar.
    const std::weak_ptr<const bool> alive = remote->Item(0)->lifetime();
    std::unique_ptr<MenuItem> taken = remote->Take(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Name, QStringLiteral("RemoteGotoRoot"));
    EXPECT_EQ(taken->parentItem(), nullptr);
    EXPECT_EQ(remote->Count(), 1);
    EXPECT_EQ(menus.find(QStringLiteral("RemoteGotoRoot")), nullptr);
    EXPECT_EQ(remote->Take(1), nullptr);
    EXPECT_FALSE(alive.expired());
    taken.reset();
    EXPECT_TRUE(alive.expired());
}
