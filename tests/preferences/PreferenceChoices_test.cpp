#include "FirstRunValues.h"
#include "preferences/PreferenceChoices.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace PreferenceChoiceRules;

namespace {

constexpr char defaultFullPathText[] = "/home/ann/.config/Tarvel Quenby Data/Tarvel Quenby Bookmarks";
const QString defaultFullPath = QString::fromUtf8(defaultFullPathText);

QStringList fromLine15(const StoredSettings &settings)
{
    QStringList values;
    for (std::size_t line = 14; line < settingsFileLines.size(); ++line)
        values.append(settings.*settingsFileLines[line]);
    return values;
}

TEST(PreferenceChoices, AFirstRunShowsTheDefaultsAndAnImmediateOkStoresTheirTokens)
{
    StoredSettings firstRun;
    firstRun.prefs_BookmarksFile = defaultPartialPath;
    const PreferenceChoices shownNow = shown(firstRun, defaultFullPath);
    // Every control as built, the path shown as it is held.
    PreferenceChoices expected;
    expected.bookmarksFile = defaultPartialPath;
    EXPECT_EQ(shownNow, expected);

    const StoredSettings afterOk = stored(firstRun, shownNow);
    EXPECT_EQ(fromLine15(afterOk), firstRunValues);
    // Nothing else changes: the launch count, the last connection and the rest stay empty.
    StoredSettings others = afterOk;
    for (const StoredSetting value : preferencesWindowValues)
        others.*value = firstRun.*value;
    EXPECT_EQ(others, firstRun);
}

// What a control shows, as text, for the setting it edits.
QString control(StoredSetting setting, const PreferenceChoices &c)
{
    const auto tick = [](bool on) { return on ? QStringLiteral("ticked") : QStringLiteral("unticked"); };
    const auto choice = [](int index) { return QStringLiteral("#%1").arg(index); };
    if (setting == &StoredSettings::prefs_OnStartUp)
        return choice(c.startup);
    if (setting == &StoredSettings::prefs_DownloadFolder)
        return choice(c.downloadFolder);
    if (setting == &StoredSettings::prefs_ShowDownloadInFinder)
        return tick(c.showInFinder);
    if (setting == &StoredSettings::prefs_UploadInvisibleFiles)
        return tick(c.uploadInvisibleItems);
    if (setting == &StoredSettings::prefs_ServerNotifications)
        return choice(c.serverNotifications);
    if (setting == &StoredSettings::prefs_EnableRestore)
        return tick(c.enableRestore);
    if (setting == &StoredSettings::prefs_RestoreMaxFiles)
        return c.restoreDays;
    if (setting == &StoredSettings::prefs_RestoreIgnoreFilesLargerThan)
        return tick(c.ignoreFilesLargerThan);
    if (setting == &StoredSettings::prefs_CheckForUpdates)
        return tick(c.checkForUpdates);
    if (setting == &StoredSettings::prefs_UpdateNotifications)
        return choice(c.updateNotifications);
    if (setting == &StoredSettings::prefs_KeepConnectionsAlive)
        return tick(c.keepConnectionsAlive);
    if (setting == &StoredSettings::prefs_UsePassiveMode)
        return tick(c.usePassiveMode);
    if (setting == &StoredSettings::prefs_BookmarksFile)
        return c.bookmarksFile;
    if (setting == &StoredSettings::prefs_ConfirmBeforeRemovingFiles)
        return tick(c.confirmRemoving);
    if (setting == &StoredSettings::prefs_ConfirmBeforeReplacingFiles)
        return tick(c.confirmReplacing);
    return QStringLiteral("?");
}

TEST(PreferenceChoices, OddStoredValuesShowAsTheirTokenOrTheDefaultAndOkRewritesThem)
{
    using S = StoredSettings;
    const struct
    {
        StoredSetting setting;
        const char *seeded;
        const char *shows;
        const char *okStores;
    } cases[] = {
        // Letter case does not count; OK writes each token in its own case.
        { &S::prefs_OnStartUp, "OnStartup:NewConnection", "#0", "OnStartup:NewConnection" },
        { &S::prefs_OnStartUp, "onstartup:showbookmarks", "#1", "OnStartUp:ShowBookmarks" },
        { &S::prefs_OnStartUp, "ONSTARTUP:OFF", "#2", "OnStartUp:Off" },
        { &S::prefs_OnStartUp, "OnStartUp:Later", "#0", "OnStartup:NewConnection" },
        { &S::prefs_DownloadFolder, "downloadfolder:desktopfolder", "#1", "DownloadFolder:DesktopFolder" },
        { &S::prefs_DownloadFolder, "DOWNLOADFOLDER:DOCUMENTSFOLDER", "#2", "DownloadFolder:DocumentsFolder" },
        { &S::prefs_DownloadFolder, "DownloadFolder:Elsewhere", "#0", "DownloadFolder:DownloadsFolder" },
        { &S::prefs_ShowDownloadInFinder, "SHOWDOWNLOADINFINDER:ON", "ticked", "ShowDownloadInFinder:On" },
        { &S::prefs_ShowDownloadInFinder, "ShowDownloadInFinder:Yes", "unticked", "ShowDownloadInFinder:Off" },
        { &S::prefs_UploadInvisibleFiles, "uploadinvisiblefiles:on", "ticked", "UploadInvisibleFiles:On" },
        { &S::prefs_ServerNotifications, "serverNotifications:self", "#1", "ServerNotifications:Self" },
        { &S::prefs_ServerNotifications, "ServerNotifications:Strip", "#0", "ServerNotifications:Window" },
        { &S::prefs_EnableRestore, "enablerestore:ON", "ticked", "EnableRestore:On" },
        { &S::prefs_EnableRestore, "EnableRestore:Maybe", "unticked", "EnableRestore:Off" },
        // Days: shown and stored verbatim from 1 to 30 by the number the text begins with, else "10".
        { &S::prefs_RestoreMaxFiles, "7", "7", "7" },
        { &S::prefs_RestoreMaxFiles, "5a", "5a", "5a" },
        { &S::prefs_RestoreMaxFiles, "0", "10", "10" },
        { &S::prefs_RestoreMaxFiles, "31", "10", "10" },
        { &S::prefs_RestoreMaxFiles, "", "10", "10" },
        { &S::prefs_RestoreMaxFiles, "-3", "10", "10" },
        { &S::prefs_RestoreMaxFiles, "30", "30", "30" },
        { &S::prefs_RestoreMaxFiles, "1", "1", "1" },
        { &S::prefs_RestoreMaxFiles, "12 days", "12 days", "12 days" }, // longer than two: shown whole
        { &S::prefs_RestoreIgnoreFilesLargerThan, "restoreignorefileslargerthan:on", "ticked",
            "RestoreIgnoreFilesLargerThan:On" },
        { &S::prefs_RestoreIgnoreFilesLargerThan, "On", "unticked", "RestoreIgnoreFilesLargerThan:Off" },
        // "0" is what a requested update check leaves for its length: on.
        { &S::prefs_CheckForUpdates, "0", "ticked", "EnableUpdates:On" },
        { &S::prefs_CheckForUpdates, "enableupdates:off", "unticked", "EnableUpdates:Off" },
        { &S::prefs_UpdateNotifications, "updatenotifications:major", "#1", "UpdateNotifications:Major" },
        { &S::prefs_UpdateNotifications, "UpdateNotifications:None", "#0", "UpdateNotifications:All" },
        { &S::prefs_KeepConnectionsAlive, "KEEPCONNECTIONSALIVE:ON", "ticked", "KeepConnectionsAlive:On" },
        { &S::prefs_KeepConnectionsAlive, "KeepConnectionsAlive", "unticked", "KeepConnectionsAlive:Off" },
        { &S::prefs_UsePassiveMode, "usepassivemode:OFF", "unticked", "UsePassiveMode:Off" },
        { &S::prefs_UsePassiveMode, "UsePassiveMode:Sometimes", "ticked", "UsePassiveMode:On" },
        { &S::prefs_BookmarksFile, "", defaultFullPathText, defaultFullPathText },
        { &S::prefs_BookmarksFile, "/srv/shared/Team Bookmarks.kvb", "/srv/shared/Team Bookmarks.kvb",
            "/srv/shared/Team Bookmarks.kvb" },
        { &S::prefs_ConfirmBeforeRemovingFiles, "confirmbeforeremovingfiles:off", "unticked",
            "ConfirmBeforeRemovingFiles:Off" },
        { &S::prefs_ConfirmBeforeRemovingFiles, "ConfirmBeforeRemovingFiles:Never", "ticked",
            "ConfirmBeforeRemovingFiles:On" },
        { &S::prefs_ConfirmBeforeReplacingFiles, "CONFIRMBEFOREREPLACINGFILES:OFF", "unticked",
            "ConfirmBeforeReplacingFiles:Off" },
        { &S::prefs_ConfirmBeforeReplacingFiles, "", "ticked", "ConfirmBeforeReplacingFiles:On" },
    };
    for (const auto &c : cases) {
        StoredSettings seeded;
        seeded.prefs_BookmarksFile = defaultPartialPath;
        seeded.*c.setting = QString::fromUtf8(c.seeded);
        const PreferenceChoices shownNow = shown(seeded, defaultFullPath);
        EXPECT_EQ(control(c.setting, shownNow), QString::fromUtf8(c.shows)) << "\"" << c.seeded << "\"";
        EXPECT_EQ(stored(seeded, shownNow).*c.setting, QString::fromUtf8(c.okStores)) << "\"" << c.seeded << "\"";
    }
}

TEST(PreferenceChoices, OkLeavesASettingWhoseControlGivesNoValue)
{
    StoredSettings before;
    before.prefs_OnStartUp = QStringLiteral("OnStartUp:Off");
    before.prefs_DownloadFolder = QStringLiteral("DownloadFolder:DesktopFolder");
    before.prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    before.prefs_RestoreMaxFiles = QStringLiteral("12");
    before.prefs_BookmarksFile = QStringLiteral("/srv/b.kvb");
    before.tempconnectionhost = QStringLiteral("ftp.example.org");
    before.LaunchTotal = QStringLiteral("4");

    PreferenceChoices none;
    none.startup = -1;
    none.downloadFolder = 3;
    none.serverNotifications = -1;
    none.bookmarksFile.clear();
    none.updateNotifications = -1;
    none.pane = 2;
    for (const char *days : { "", "0", "31", "x", "99" }) {
        none.restoreDays = QString::fromUtf8(days);
        const StoredSettings after = stored(before, none);
        EXPECT_EQ(after.prefs_OnStartUp, before.prefs_OnStartUp);
        EXPECT_EQ(after.prefs_DownloadFolder, before.prefs_DownloadFolder);
        EXPECT_EQ(after.prefs_ServerNotifications, before.prefs_ServerNotifications);
        EXPECT_EQ(after.prefs_RestoreMaxFiles, QStringLiteral("12")) << days;
        EXPECT_EQ(after.prefs_BookmarksFile, before.prefs_BookmarksFile);
        // No update button chosen is not the first one: "Major".
        EXPECT_EQ(after.prefs_UpdateNotifications, QStringLiteral("UpdateNotifications:Major"));
        EXPECT_EQ(after.MyCurrentPreferencesPagePanel, QStringLiteral("2"));
        EXPECT_EQ(after.tempconnectionhost, before.tempconnectionhost);
        EXPECT_EQ(after.LaunchTotal, before.LaunchTotal);
    }
}

TEST(PreferenceChoices, TheSavedPaneIndexDecidesTheReselection)
{
    const struct
    {
        const char *saved;
        int pane;
        bool reselects;
        int press;
    } cases[] = {
        { "", 0, false, -1 },
        { "0", 0, false, -1 },
        { "1", 1, true, 1 },
        { "2", 2, true, 2 },
        { "3", 3, true, 3 },
        // A hand-edited index: its number becomes the pane, but no button is pressed.
        { "7", 7, true, -1 },
        { "2a", 2, true, -1 },
        { "abc", 0, true, -1 },
        { "00", 0, true, -1 },
    };
    for (const auto &c : cases) {
        const QString saved = QString::fromUtf8(c.saved);
        EXPECT_EQ(savedPane(saved), c.pane) << c.saved;
        EXPECT_EQ(reselectsSavedPane(saved), c.reselects) << c.saved;
        EXPECT_EQ(paneToPress(saved), c.press) << c.saved;
    }
}

} // namespace
