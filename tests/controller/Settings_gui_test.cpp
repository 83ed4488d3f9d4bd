/*
 * Tests the Settings front end, whose static calls read and write the values held by the open
 * controller. With no controller, reads give the StoredSettings defaults, writes have no effect
 * and applying reports failure. With one, the named writers store into its members as text, the
 * typed reads decode its current strings, and applyPreferences copies only the preference values,
 * signals the sessions and then writes the settings file. Once the controller is closed,
 * everything reads as the defaults again.
 */
#include "controller/Settings.h"
#include "session/ProgressStrip.h"
#include "session/SessionFixture.h"
#include "session/StripCanvas.h"

#include <functional>

namespace {

TEST(SettingsWithoutAController, ReadsTheDefaultsAndMakesNoController)
{
    // Precondition: no controller window is open, so every call below must work without one.
    ASSERT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
    EXPECT_EQ(Settings::current(), StoredSettings());
    Settings::rememberSessionSize(QSize(600, 400));
    Settings::rememberColumnWidths({ 1, 2, 3, 4 });
    Settings::rememberLastConnection({ QStringLiteral("h"), {}, {}, QStringLiteral("21"), QStringLiteral("FTP"), {} });
    Settings::setSkipVersionNumber(QStringLiteral("3"));
    Settings::setBookmarksFile(QStringLiteral("/b"));
    // With no controller there is nothing to apply to, so applying reports failure.
    EXPECT_FALSE(Settings::applyPreferences(StoredSettings()));
    // None of the writes above opened a controller as a side effect.
    EXPECT_EQ(platform::WindowList::instance().find<VorrinWindow>(), nullptr);
    EXPECT_EQ(Settings::lastConnection(), ConnectionDetails());
}

class SettingsTest : public SessionFixture
{
};

TEST_F(SettingsTest, TheNamedWritersStoreInTheController)
{
    // Sizes and widths are stored as decimal strings; for example, 640 by 480 becomes "640" and
    // "480".
    Settings::rememberSessionSize(QSize(640, 480));
    Settings::rememberColumnWidths({ 150, 60, 90, 80 });
    const ConnectionDetails last { QStringLiteral("ftp.example.org"), QStringLiteral("ann"), QStringLiteral("pw"),
        QStringLiteral("2121"), QStringLiteral("SFTP"), QStringLiteral("/pub") };
    // The details go into the controller's temporary connection members, password and type
    // included, and lastConnection reads them back as the same details.
    Settings::rememberLastConnection(last);
    Settings::setSkipVersionNumber(QStringLiteral("120"));
    Settings::setBookmarksFile(QStringLiteral("/home/someone/B.kvb"));

    const StoredSettings now = Settings::current();
    EXPECT_EQ(now.sessionwinwidth, QStringLiteral("640"));
    EXPECT_EQ(now.sessionwinheight, QStringLiteral("480"));
    EXPECT_EQ(QStringList({ now.sessioncolumn1width, now.sessioncolumn2width, now.sessioncolumn3width,
                  now.sessioncolumn4width }),
        QStringList({ "150", "60", "90", "80" }));
    EXPECT_EQ(controller->tempconnectionhost, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(controller->tempconnectionpasswrd, QStringLiteral("pw"));
    EXPECT_EQ(controller->tempconnectiontype, QStringLiteral("SFTP"));
    EXPECT_EQ(Settings::lastConnection(), last);
    EXPECT_EQ(controller->SkipVersionNumber, QStringLiteral("120"));
    EXPECT_EQ(controller->prefs_BookmarksFile, QStringLiteral("/home/someone/B.kvb"));
}

// The typed reads follow the controller's values as they change, and read the defaults once it has closed:
// a window closing after it reads nothing of a closed controller.
TEST_F(SettingsTest, TypedReadsFollowTheOpenControllerOnly)
{
    const struct
    {
        StoredSetting setting;
        const char *token;
        std::function<bool()> read;
        bool byDefault;
    } cases[] = {
        { &StoredSettings::prefs_EnableRestore, "EnableRestore:On", &Settings::restoreEnabled, false },
        { &StoredSettings::prefs_ServerNotifications, "ServerNotifications:Self", &Settings::notifiesInStrip, false },
        { &StoredSettings::prefs_KeepConnectionsAlive, "KeepConnectionsAlive:On", &Settings::keepsConnectionsAlive,
            false },
        { &StoredSettings::prefs_ShowDownloadInFinder, "ShowDownloadInFinder:On", &Settings::showsDownloadInFinder,
            false },
        { &StoredSettings::prefs_UsePassiveMode, "UsePassiveMode:Off", &Settings::usesPassiveMode, true },
        { &StoredSettings::prefs_ConfirmBeforeRemovingFiles, "ConfirmBeforeRemovingFiles:Off",
            &Settings::confirmsRemoving, true },
        { &StoredSettings::prefs_ConfirmBeforeReplacingFiles, "ConfirmBeforeReplacingFiles:Off",
            &Settings::confirmsReplacing, true },
    };
    // Each case flips its setting by writing its one token straight into the controller member,
    // then reads it back through the typed reader and through value, which returns the raw string.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(c.read(), c.byDefault);
        controller->*c.setting = QLatin1String(c.token);
        EXPECT_EQ(c.read(), !c.byDefault);
        EXPECT_EQ(Settings::value(c.setting), QLatin1String(c.token));
    }
    // An empty restore count reads as 0 days, and "7" reads as 7.
    EXPECT_EQ(Settings::restoreDays(), 0);
    controller->prefs_RestoreMaxFiles = QStringLiteral("7");
    EXPECT_EQ(Settings::restoreDays(), 7);

    // After close, the same reads give the defaults, not the last values the closed controller
    // held.
    controller->close();
    for (const auto &c : cases)
        EXPECT_EQ(c.read(), c.byDefault) << c.token;
    EXPECT_EQ(Settings::restoreDays(), 0);
    EXPECT_EQ(Settings::current(), StoredSettings());
}

// The preferences window's OK: only what it edits is taken, the open sessions follow at once, then the
// file is written.
TEST_F(SettingsTest, ApplyingPreferencesStoresThemTellsTheSessionsAndWritesTheFile)
{
    SessionWin *session = newSession();
    controller->tempconnectionhost = QStringLiteral("kept");
    controller->sessionwinwidth = QStringLiteral("700");
    ASSERT_TRUE(session->NotificationControls->isHidden());

    // Starts from the current values so that the fields not shown as preferences hold the
    // controller's own, then numbers each preference field so that one copied to the wrong member
    // shows.
    StoredSettings edited = Settings::current();
    int n = 0;
    for (const StoredSetting value : preferencesWindowValues)
        edited.*value = QStringLiteral("value %1").arg(++n);
    edited.prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    // Fields the preferences window does not edit; applying must leave the controller's values for
    // them in place.
    edited.tempconnectionhost = QStringLiteral("not a preference");
    edited.LaunchTotal = QStringLiteral("99");

    const QString path = platform::ColonPath::resolve(DataPaths::SettingsFile);
    bool storedBeforeTheSignal = false;
    bool writtenAfterIt = false;
    // The lambda runs when the signal is sent: by then the controller must already hold the new
    // value, while the file on disk must not have it yet.
    QObject::connect(&Settings::instance(), &Settings::preferencesApplied, session, [&] {
        storedBeforeTheSignal = controller->prefs_ServerNotifications == edited.prefs_ServerNotifications;
        StoredSettings onDisk;
        SettingsFile::read(path, onDisk);
        writtenAfterIt = onDisk.prefs_ServerNotifications != edited.prefs_ServerNotifications;
    });
    EXPECT_TRUE(Settings::applyPreferences(edited));

    EXPECT_TRUE(storedBeforeTheSignal);
    EXPECT_TRUE(writtenAfterIt);
    // The "ServerNotifications:Self" token makes the open session show its notification controls
    // at once, and its file list moves to y 40.
    EXPECT_FALSE(session->NotificationControls->isHidden());
    EXPECT_EQ(session->FileList->y(), 40);
    for (const StoredSetting value : preferencesWindowValues)
        EXPECT_EQ(controller->*value, edited.*value);
    EXPECT_EQ(controller->tempconnectionhost, QStringLiteral("kept"));
    EXPECT_EQ(controller->sessionwinwidth, QStringLiteral("700"));
    EXPECT_NE(controller->LaunchTotal, QStringLiteral("99"));

    StoredSettings onDisk;
    ASSERT_TRUE(SettingsFile::read(path, onDisk));
    EXPECT_EQ(onDisk.prefs_ServerNotifications, QStringLiteral("ServerNotifications:Self"));
    EXPECT_EQ(onDisk.MyCurrentPreferencesPagePanel, edited.MyCurrentPreferencesPagePanel);
    // The file holds the controller's host, not the edited one, because only the preference fields
    // were taken.
    EXPECT_EQ(onDisk.tempconnectionhost, QStringLiteral("kept"));
}

} // namespace
