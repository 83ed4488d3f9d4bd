#include "controller/UpdateCheck.h"
#include "controller/VorrinWindow.h"
#include "peers/MariaDbServer.h"
#include "platform/AppVersion.h"
#include "platform/WindowList.h"
#include "shell/App.h"
#include "support/DataFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"
#include "support/WindowListReset.h"
#include "update/InstallPlaces.h"
#include "update/UpdateDatabase.h"
#include "update/UpdateDecision.h"
#include "update/downloadupdatewindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using platform::MessageButton;

namespace {

// Settings lines by their number in the file (1 to 30).
void writeSettings(const QMap<int, QByteArray> &values)
{
    writeSettingsFile(blankSettings(values));
}

constexpr int SkipLine = 14;
constexpr int StartUpLine = 16;
constexpr int CheckForUpdatesLine = 24;

int running()
{
    return runningVersionNumber(platform::AppVersion::LongVersion().toStdString());
}

QString number(int n)
{
    return QString::number(n);
}

// Holds a message open while the program goes on: the answer comes only after whileOpen has run.
class HoldingDialogs : public ScriptedDialogs
{
public:
    std::function<void()> whileOpen;

    MessageButton showMessage(const platform::MessageBox &box) override
    {
        if (auto hold = std::exchange(whileOpen, {}))
            hold();
        return ScriptedDialogs::showMessage(box);
    }
};

// The program's controller against a MariaDB of this test alone, named by the data folder's "Update
// Server" file. Nothing opens at start but the controller.
class UpdateCheckPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.start()) << database.errorText().toStdString();
        ASSERT_TRUE(database.writeUpdateServerFile(dataFolder()));
        writeSettings({ { StartUpLine, "OnStartUp:Off" } });
    }

    void TearDown() override { deleteAllWindows(); }

    VorrinWindow *controller() { return VorrinWindow::instance(); }

    // Closes the controller as the program's end does (it writes the settings) and opens the next one,
    // after the settings file was given these lines when there are any.
    VorrinWindow *restart(const QMap<int, QByteArray> &settings = {})
    {
        if (auto *open = platform::WindowList::instance().find<VorrinWindow>()) {
            open->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (!settings.isEmpty())
            writeSettings(settings);
        return controller();
    }

    // Waits until the reading a check started has come back and its outcome was handled.
    void settle()
    {
        // The check may quit the program: its controller is not asked for again.
        const QPointer<UpdateCheck> check = &controller()->updateCheck();
        ASSERT_TRUE(waitUntil([&] { return !check || !check->database()->isReading(); }, 30000));
    }

    void periodicCheck()
    {
        controller()->updates_timer->fire();
        settle();
    }

    // "Check for Updates...", then its timer's run 900 ms later.
    void requestedCheck()
    {
        app.FileCheckforUpdates_Action();
        controller()->usercheckingforupdates->fire();
        settle();
    }

    void setNewest(int version, const QString &text = QStringLiteral("9.8.7"))
    {
        ASSERT_TRUE(database.setRows({ { number(version), text, QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("https://updates.example/new.zip") } }))
            << database.errorText().toStdString();
    }

    App app;
    MariaDbServer database;
};

void expectOffer(const platform::MessageBox &box, const QString &versionText)
{
    EXPECT_EQ(box.message,
        QStringLiteral("Tarvel Quenby has been Updated. Version %1 is Now Available. Would You Like to Upgrade?")
            .arg(versionText));
    EXPECT_EQ(box.explanation, QStringLiteral("Learn more about this update at www.sambrel.example."));
    EXPECT_EQ(box.actionButton, QStringLiteral("Download and Install"));
    EXPECT_EQ(box.cancelButton, QStringLiteral("Later"));
    EXPECT_EQ(box.alternateButton, QStringLiteral("Skip Update"));
}

TEST_F(UpdateCheckPeer, APeriodicOfferLaterAndSkipUpdateAcrossRestartsUntilTheUserAsks)
{
    const int newest = running() + 1;
    setNewest(newest, QStringLiteral("9.8.7"));
    ScriptedDialogs dialogs;

    // Later: no second offer in this run.
    dialogs.answerMessage(MessageButton::Cancel);
    periodicCheck();
    ASSERT_EQ(dialogs.messages.size(), 1);
    expectOffer(dialogs.messages[0], QStringLiteral("9.8.7"));
    EXPECT_TRUE(controller()->updateCheck().notifiedofupdate());
    EXPECT_EQ(controller()->updateCheck().downloadurl(), QStringLiteral("https://updates.example/new.zip"));
    EXPECT_EQ(platform::WindowList::instance().find<downloadupdatewindow>(), nullptr);
    periodicCheck();
    EXPECT_EQ(dialogs.messages.size(), 1);

    // The next run offers again; Skip Update keeps that version quiet, also in the run after.
    restart();
    dialogs.answerMessage(MessageButton::Alternate);
    periodicCheck();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(controller()->SkipVersionNumber, number(newest));
    restart();
    EXPECT_EQ(settingsOnDisk().value(SkipLine - 1), number(newest).toUtf8());
    EXPECT_EQ(controller()->SkipVersionNumber, number(newest));
    periodicCheck();
    EXPECT_EQ(dialogs.messages.size(), 2);

    // A newer version than the skipped one is offered.
    setNewest(newest + 1, QStringLiteral("9.8.8"));
    dialogs.answerMessage(MessageButton::Cancel);
    restart();
    periodicCheck();
    ASSERT_EQ(dialogs.messages.size(), 3);
    expectOffer(dialogs.messages[2], QStringLiteral("9.8.8"));
    controller()->SkipVersionNumber = number(newest + 1);
    restart();

    // The user's check forgets the skipped version, in the settings file too, and offers it.
    app.FileCheckforUpdates_Action();
    auto *window = platform::WindowList::instance().find<downloadupdatewindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Updating Tarvel Quenby..."));
    EXPECT_EQ(window->statustext->text(), QStringLiteral("Checking for Updates..."));
    EXPECT_FALSE(window->PushButton1->isVisible());
    EXPECT_EQ(window->ProgressBar1->maximum(), 0);
    EXPECT_EQ(controller()->usercheckingforupdates->mode(), platform::Timer::Multiple);
    dialogs.answerMessage(MessageButton::Cancel);
    controller()->usercheckingforupdates->fire();
    EXPECT_EQ(platform::WindowList::instance().find<downloadupdatewindow>(), nullptr);
    EXPECT_EQ(controller()->usercheckingforupdates->mode(), platform::Timer::Off);
    settle();
    ASSERT_EQ(dialogs.messages.size(), 4);
    expectOffer(dialogs.messages[3], QStringLiteral("9.8.8"));
    EXPECT_FALSE(controller()->updateCheck().userisrequestingupdatecheck());
    restart();
    EXPECT_EQ(settingsOnDisk().value(SkipLine - 1), "0");
}

// What each check says, as the table and the setting stand: a periodic check speaks only to offer, a
// requested one always answers, and "You're up to date!" only when the table was read.
TEST_F(UpdateCheckPeer, ACheckAnswersOnlyWhatTheTableSays)
{
    const QString upToDate = QStringLiteral("You're up to date!");
    const QString couldNot = QStringLiteral("Tarvel Quenby could not check for updates.");
    const QString offer = QStringLiteral("Tarvel Quenby has been Updated.");
    const struct
    {
        const char *what;
        std::function<bool()> prepare;
        QByteArray checkForUpdates;
        QString periodic;
        QString requested;
    } cases[] = {
        { "the running version",
            [&] {
                return database.setRows({ { number(running()), "1", "0", "0", "u" } });
            },
            "", {}, upToDate },
        { "an empty table", [&] { return database.setRows({}); }, "", {}, upToDate },
        { "a newer version with the checks switched off",
            [&] {
                return database.setRows({ { number(running() + 1), "1", "0", "0", "u" } });
            },
            "EnableUpdates:Off", {}, offer },
        { "a table that cannot be read",
            [&] {
                return database.exec(
                    { QStringLiteral("RENAME TABLE %1.updates TO %1.moved").arg(MariaDbServer::Database) });
            },
            "", {}, couldNot },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.prepare()) << database.errorText().toStdString();
        restart({ { StartUpLine, "OnStartUp:Off" }, { CheckForUpdatesLine, c.checkForUpdates } });
        ScriptedDialogs dialogs;
        periodicCheck();
        EXPECT_TRUE(dialogs.messages.isEmpty());
        EXPECT_FALSE(controller()->updateCheck().notifiedofupdate());

        dialogs.answerMessage(MessageButton::Cancel);
        requestedCheck();
        ASSERT_EQ(dialogs.messages.size(), 1);
        const platform::MessageBox &box = dialogs.messages[0];
        EXPECT_TRUE(box.message.startsWith(c.requested)) << box.message.toStdString();
        EXPECT_EQ(controller()->updateCheck().notifiedofupdate(), c.requested != couldNot);
        EXPECT_EQ(controller()->prefs_CheckForUpdates, QString::fromUtf8(c.checkForUpdates));
        if (c.requested == upToDate) {
            EXPECT_EQ(box.explanation,
                QStringLiteral("Tarvel Quenby %1 is the newest version available.")
                    .arg(platform::AppVersion::LongVersion()));
            EXPECT_EQ(box.actionButton, QStringLiteral("OK"));
            EXPECT_TRUE(box.cancelButton.isEmpty());
            EXPECT_TRUE(box.alternateButton.isEmpty());
        }
        if (c.requested == couldNot) {
            EXPECT_FALSE(box.explanation.isEmpty());
            EXPECT_FALSE(box.explanation.contains(MariaDbServer::ReaderPassword));
        }
    }
}

TEST_F(UpdateCheckPeer, ACriticalVersionSaysSoAndQuitsWithTheSettingsAsTheyWere)
{
    ASSERT_TRUE(database.setRows({ { number(running() + 5), "9.9.9", number(running() + 1), "1.0.1 or later",
        "https://updates.example/new.zip" } }));
    writeSettings({ { StartUpLine, "OnStartUp:Off" }, { CheckForUpdatesLine, "EnableUpdates:Off" },
        { SkipLine, number(running() + 5).toUtf8() } });
    // Closing deletes the controller only from the event loop, which has ended.
    const QPointer<platform::Timer> periodic = controller()->updates_timer;
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    // Asked for by the user, when the update setting reads "0" for a moment.
    requestedCheck();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].message,
        QStringLiteral("Your version of Tarvel Quenby is critically outdated. It is necessary to at least upgrade "
                       "to version 1.0.1 or later."));
    EXPECT_EQ(dialogs.messages[0].actionButton, QStringLiteral("OK"));
    EXPECT_TRUE(dialogs.messages[0].cancelButton.isEmpty());
    EXPECT_TRUE(dialogs.messages[0].alternateButton.isEmpty());
    ASSERT_FALSE(periodic.isNull());
    EXPECT_EQ(periodic->mode(), platform::Timer::Off);
    // The program quit: every window closed, the controller last, which wrote the settings.
    EXPECT_EQ(platform::WindowList::instance().windowCount(), 0);
    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[CheckForUpdatesLine - 1], "EnableUpdates:Off");
    EXPECT_EQ(lines[SkipLine - 1], "0");
}

// The user's check comes due while the periodic check's offer is still open: it is skipped, and so is
// the next periodic check, so one offer stands alone.
TEST_F(UpdateCheckPeer, ACheckWhileTheOfferIsOpenShowsNoSecondDialog)
{
    setNewest(running() + 1);
    HoldingDialogs dialogs;
    dialogs.answerMessage(MessageButton::Cancel);
    dialogs.whileOpen = [&] {
        app.FileCheckforUpdates_Action();
        controller()->usercheckingforupdates->fire();
        controller()->updates_timer->fire();
        QTest::qWait(300);
        EXPECT_FALSE(controller()->updateCheck().database()->isReading());
        EXPECT_EQ(platform::WindowList::instance().find<downloadupdatewindow>(), nullptr);
        EXPECT_EQ(controller()->usercheckingforupdates->mode(), platform::Timer::Off);
    };
    periodicCheck();
    QTest::qWait(300);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(controller()->updateCheck().userisrequestingupdatecheck());
    // The skipped check changed nothing: "Later" still holds for the periodic checks of this run.
    periodicCheck();
    EXPECT_EQ(dialogs.messages.size(), 1);

    // Once it is answered, the user may ask again.
    dialogs.answerMessage(MessageButton::Cancel);
    requestedCheck();
    EXPECT_EQ(dialogs.messages.size(), 2);
}

// A second client holds a write lock on the table: the server takes the select and never answers. The
// windows go on answering, and the check the user asked for says that it could not check.
TEST_F(UpdateCheckPeer, AStalledDatabaseNeverFreezesTheProgramAndTheUserIsToldWhy)
{
    setNewest(running() + 1);
    {
        QSqlDatabase locker = database.adminConnection(QStringLiteral("locker"));
        ASSERT_TRUE(locker.isOpen());
        QSqlQuery lock(locker);
        ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLES %1.updates WRITE").arg(MariaDbServer::Database)));

        controller();
        controller()->updateCheck().database()->setReadTimeout(2);
        ScriptedDialogs dialogs;
        dialogs.answerMessage(MessageButton::Action);
        // The loop turns while the reading waits on the server: nothing on this thread waits with it.
        bool turnedWhileReading = false;
        QTimer::singleShot(0, [&] { turnedWhileReading = controller()->updateCheck().database()->isReading(); });
        QElapsedTimer clock;
        clock.start();
        requestedCheck();
        EXPECT_TRUE(turnedWhileReading);
        EXPECT_GE(clock.elapsed(), 1900);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("Tarvel Quenby could not check for updates."));
        EXPECT_FALSE(dialogs.messages[0].explanation.isEmpty());
        EXPECT_FALSE(controller()->updateCheck().notifiedofupdate());
        lock.exec(QStringLiteral("UNLOCK TABLES"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

} // namespace
