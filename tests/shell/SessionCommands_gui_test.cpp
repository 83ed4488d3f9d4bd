#include "controller/SettingTokens.h"
#include "session/BackupsTable.h"
#include "session/SessionCommands.h"
#include "shell/ProgramFixture.h"
#include "support/BackupRecords.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <functional>

namespace {

const QByteArray Listing = ScriptedFtpServer::listingLine("a.txt", 10) + ScriptedFtpServer::listingLine("b.txt", 20);

// A session command is one action: its toolbar button, its menu entry and its key all run it, and the menu
// entry is enabled exactly when the action is.
class SessionCommandsTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramFixture::SetUp());
        ASSERT_TRUE(startListing(server, Listing));
        session = loggedIn(server, QStringLiteral("/pub"));
        ASSERT_NE(session, nullptr);
    }

    void TearDown() override
    {
        controller->prefs_EnableRestore.clear();
        ProgramFixture::TearDown();
    }

    void giveTheListTheKeyboard()
    {
        session->activateWindow();
        session->FileList->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == session->FileList; }, 2000));
    }

    ScriptedFtpServer server;
    SessionWin *session = nullptr;
};

TEST_F(SessionCommandsTest, EachMenuEntryIsEnabledAsItsActionIsAndTriggersIt)
{
    const SessionCommands &commands = session->commands;
    const struct
    {
        const char *entry;
        QAction *action;
    } entries[] = {
        { "RemoteGoBack", commands.goBack },
        { "RemoteGotoRoot", commands.root },
        { "RemoteNewFolder", commands.newFolder },
        { "RemoteRefresh", commands.refresh },
        { "RemoteUpload", commands.upload },
        { "RemoteDownload", commands.download },
        { "RemoteRemove", commands.remove },
        { "RestoreMenuItem", commands.restore },
    };
    MenuBar1 *bar = app->MenuBar();

    // Nothing selected and no backups: some commands on, some off, each entry as its action.
    bar->runEnablingPass();
    EXPECT_TRUE(commands.goBack->isEnabled());
    EXPECT_FALSE(commands.remove->isEnabled());
    for (const auto &e : entries)
        EXPECT_EQ(bar->find(QLatin1String(e.entry))->Enabled, e.action->isEnabled()) << e.entry;

    // Everything allowed: each entry triggers its own action and no other. The actions are cut from their
    // commands here; the commands' runs are their own tests.
    controller->prefs_EnableRestore = SettingTokens::EnableRestoreOn;
    session->BackupsList->AddRow(
        backupRecord("/pub", "a.txt", "2026-01-01 10:00:00", "File", "10B", ":Tarvel Quenby Data:Backups:x:a.txt"));
    session->FileList->selectionModel()->select(
        session->FileList->listModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList ran;
    for (const auto &e : entries) {
        QObject::disconnect(e.action, &QAction::triggered, session, nullptr);
        QObject::connect(e.action, &QAction::triggered, session, [&ran, name = e.entry] { ran.append(name); });
    }
    bar->runEnablingPass();
    for (const auto &e : entries) {
        SCOPED_TRACE(e.entry);
        EXPECT_TRUE(e.action->isEnabled());
        EXPECT_TRUE(bar->find(QLatin1String(e.entry))->Enabled);
        ran.clear();
        choose(QLatin1String(e.entry));
        EXPECT_EQ(ran, QStringList { QLatin1String(e.entry) });
    }
}

TEST_F(SessionCommandsTest, RemoveIsOneActionForItsButtonItsMenuEntryAndTheDeleteKey)
{
    ScriptedDialogs dialogs;
    QAction *remove = session->commands.remove;
    QWidget *button = session->mToolbar->widgetForAction(remove);
    ASSERT_NE(qobject_cast<QToolButton *>(button), nullptr);
    MenuBar1 *bar = app->MenuBar();
    ASSERT_NO_FATAL_FAILURE(giveTheListTheKeyboard());
    QSignalSpy triggered(remove, &QAction::triggered);
    const struct
    {
        const char *name;
        std::function<void()> use;
    } ways[] = {
        // First, right after the key that selected a row, before the window's next tick.
        { "the Delete key", [&] { QTest::keyClick(session->FileList, Qt::Key_Delete); } },
        { "the menu entry", [&] { choose(QStringLiteral("RemoteRemove")); } },
        { "the toolbar button", [&] { QTest::mouseClick(button, Qt::LeftButton); } },
    };

    // Nothing selected: Remove is off, in the menu too, and no way runs it (an unexpected question fails).
    bar->runEnablingPass();
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(bar->RemoteRemove()->Enabled);
    EXPECT_FALSE(button->isEnabled());
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        way.use();
        EXPECT_EQ(triggered.count(), 0);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }

    // A row selected by the keyboard: each way asks the one question, through the one action.
    QTest::keyClick(session->FileList, Qt::Key_Down);
    ASSERT_EQ(session->FileList->selectedRows(), QList<int> { 0 });
    int asked = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        dialogs.answerMessage(platform::MessageButton::Cancel);
        way.use();
        ++asked;
        ASSERT_EQ(dialogs.messages.size(), asked);
        EXPECT_EQ(dialogs.messages.last().actionButton, QStringLiteral("Remove"));
        EXPECT_EQ(triggered.count(), asked);
    }
    // Backspace goes nowhere near Remove.
    QTest::keyClick(session->FileList, Qt::Key_Backspace);
    EXPECT_EQ(triggered.count(), asked);
    EXPECT_EQ(dialogs.messages.size(), asked);
    for (const QByteArray &line : server.commands())
        EXPECT_FALSE(line.startsWith("DELE")) << line.constData();
}

} // namespace
