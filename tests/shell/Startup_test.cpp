/*
 * Checks the startup routine: the application object already exists, with every window ID counter
 * at zero, when the controller window asks for a connection pair, and the data and Backups folders
 * exist afterwards. It also checks that the settings are written when the event loop is quit, and
 * that the application answers version data and unhandled exceptions.
 */
#include "controller/VorrinWindow.h"
#include "platform/AppVersion.h"
#include "platform/Folders.h"
#include "platform/WindowList.h"
#include "shell/FileTypes.h"
#include "shell/Startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Filled from inside the signal handler; counters start at -1, so a handler that never ran fails
// the zero checks.
struct CountersSeen
{
    bool appExisted = false;
    int counters[5] = { -1, -1, -1, -1, -1 };
};

TEST(Startup, TheApplicationObjectExistsWhileTheControllerOpens)
{
    // No application may exist before Startup, or the checks below could see a leftover one.
    ASSERT_EQ(App::instance(), nullptr);
    CountersSeen seen;
    // Startup creates the controller itself, so the test hooks the window list and connects to the
    // controller as soon as it appears; the watch is dropped after Startup so later list changes
    // add no handlers.
    const auto watch = QObject::connect(&platform::WindowList::instance(), &platform::WindowList::changed, [&] {
        auto *controller = platform::WindowList::instance().find<VorrinWindow>();
        if (!controller)
            return;
        QObject::connect(controller, &VorrinWindow::connectionPairRequested, [&] {
            App *app = App::instance();
            seen.appExisted = app != nullptr;
            if (app) {
                seen.counters[0] = app->SessionWindowIDManager;
                seen.counters[1] = app->ConnectWindowIDManager;
                seen.counters[2] = app->NewFolderWindowIDManager;
                seen.counters[3] = app->RestoreItemWindowIDManager;
                seen.counters[4] = app->RenameWindowIDManager;
            }
        });
    });

    std::unique_ptr<App> app = Startup();
    QObject::disconnect(watch);

    EXPECT_EQ(App::instance(), app.get());
    EXPECT_TRUE(seen.appExisted);
    for (int counter : seen.counters)
        EXPECT_EQ(counter, 0);
    EXPECT_NE(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
    EXPECT_EQ(FileTypes::TarvelQuenbyDesktopLink().macType, QStringLiteral("L!nK"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Tarvel Quenby"))
        << "the title of every message box";

    // Startup must create the data folder and its Backups subfolder under the preferences folder.
    const QString data = platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/Backups")).isDir());
}

TEST(Startup, HowEverTheEventLoopEndsTheSettingsAreWritten)
{
    std::unique_ptr<App> app = Startup();
    quitOrderlyAtLoopEnd();
    // The host set here must come back as the first line of the settings file.
    VorrinWindow::instance()->tempconnectionhost = QStringLiteral("kept.example.org");

    // Quit is posted to run as soon as exec starts, so the loop ends at once.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    EXPECT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
    QFile settings(platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data/My Settings"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readLine().startsWith("kept.example.org"));
}

TEST(Startup, TheApplicationAnswersTheBuildsVersionData)
{
    App app;
    EXPECT_FALSE(platform::AppVersion::ShortVersion().isEmpty());
    EXPECT_TRUE(platform::AppVersion::LongVersion().startsWith(platform::AppVersion::ShortVersion()));
    const QDateTime built = platform::AppVersion::BuildDate();
    ASSERT_TRUE(built.isValid());
    EXPECT_LE(built, QDateTime::currentDateTime());
    // Any message to Event_UnhandledException returns false.
    EXPECT_FALSE(app.Event_UnhandledException(QStringLiteral("any")));
}

} // namespace
