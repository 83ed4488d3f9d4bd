#include "CommandFixture.h"
#include "peers/PyftpdlibServer.h"
#include "session/SessionToolbar.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QTemporaryDir>

namespace {

class ToolbarPeerTest : public CommandFixture
{
};

bool allDisabled(const SessionToolbar *bar)
{
    for (int i = 0; i < bar->itemCount(); ++i) {
        if (bar->item(i)->isEnabled())
            return false;
    }
    return true;
}

// Against a transfer that takes a few seconds: the updater, on its own 200 ms beat, takes every item away
// while the transfer runs and gives them back after it, and the selection is not read meanwhile.
TEST_F(ToolbarPeerTest, TheItemsFollowARealTransfer)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.throttle = 100000;
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/sub/keep.bin", "k");
    QTemporaryDir local;
    writeFile(local.filePath("big.bin"), QByteArray(250000, 'b'));

    ScriptedDialogs dialogs;
    SessionWin *session = newSession();
    start(session, account, "/sub");
    ASSERT_TRUE(listed(session, "/sub"));
    SessionToolbar *bar = session->mToolbar;
    const SessionCommands &commands = session->commands;
    session->FileList->clearSelection();
    ASSERT_TRUE(waitFor([&] { return commands.upload->isEnabled() && !commands.remove->isEnabled(); }, 1000));
    EXPECT_TRUE(commands.goBack->isEnabled());
    EXPECT_TRUE(commands.root->isEnabled());
    EXPECT_FALSE(session->SelectedCell);

    session->FileList_DropObject({ QUrl::fromLocalFile(local.filePath("big.bin")) });
    ASSERT_TRUE(session->session()->socket()->IsBusy());
    EXPECT_TRUE(waitFor([&] { return allDisabled(bar); }, 1000));
    // Two of the updater's own beats after the selection: the second ran wholly after it.
    int beats = 0;
    const QMetaObject::Connection beat
        = QObject::connect(session->ToolbarUpdater, &platform::Timer::action, [&] { ++beats; });
    selectRow(session, 0);
    EXPECT_TRUE(waitFor([&] { return beats >= 2; }, 5000));
    QObject::disconnect(beat);

    EXPECT_TRUE(session->session()->socket()->IsBusy()) << "the transfer was expected to take longer";
    EXPECT_FALSE(session->SelectedCell);
    EXPECT_TRUE(allDisabled(bar));

    ASSERT_TRUE(settled(session));
    EXPECT_TRUE(waitFor([&] { return commands.upload->isEnabled(); }, 1000));
    selectRow(session, 0);
    EXPECT_TRUE(waitFor([&] { return commands.remove->isEnabled() && session->SelectedCell; }, 1000));
    EXPECT_EQ(readFile(account.localFolder + "/sub/big.bin"), QByteArray(250000, 'b'));
}

} // namespace
