/*
 * Checks the functions that turn a stored setting string into a typed value: the on/off readers,
 * the download folder choice and the restore day count. The on/off readers run as one
 * parameterized suite, in which each case names the reader function to call, the stored string and
 * the expected result; the other two are table tests. Together the cases pin down that a token
 * matches only as the whole string and without regard to case, that anything else falls back to
 * the setting's default, and how a leading number is taken.
 */
#include "controller/SettingTokens.h"

#include <functional>
#include <gtest/gtest.h>

using namespace SettingTokens;

namespace {

// One case: the setting's name for messages, the reader under test, the stored string, and whether
// the reader should report the setting as on.
struct OnOffCase
{
    const char *setting;
    std::function<bool(const QString &)> reads;
    QString value;
    bool acts;
};

// Lets the test framework print a failing parameter as its setting name and quoted value instead
// of raw bytes.
std::ostream &operator<<(std::ostream &out, const OnOffCase &c)
{
    return out << c.setting << " \"" << c.value.toStdString() << "\"";
}

class OnOffSettings : public ::testing::TestWithParam<OnOffCase>
{
};

TEST_P(OnOffSettings, EmptyAndUnknownValuesMeanTheDefault)
{
    // The expected result differs by setting: for OnStartUp, CheckForUpdates, UsePassiveMode and
    // both confirmations, the empty value reads as on and only their off token turns them off; for
    // the rest, only their on token turns them on.
    EXPECT_EQ(GetParam().reads(GetParam().value), GetParam().acts);
}

// Each setting tested against its one token; anything else, empty included, is the other state.
INSTANTIATE_TEST_SUITE_P(Tokens, OnOffSettings,
    ::testing::Values(OnOffCase { "OnStartUp", opensConnectionAtStart, "", true },
        OnOffCase { "OnStartUp", opensConnectionAtStart, "OnStartup:NewConnection", true },
        OnOffCase { "OnStartUp", opensConnectionAtStart, "onstartup:newconnection", true },
        OnOffCase { "OnStartUp", opensConnectionAtStart, "OnStartUp:ShowBookmarks", false },
        OnOffCase { "OnStartUp", opensConnectionAtStart, "OnStartUp:Off", false },
        OnOffCase { "OnStartUp", opensConnectionAtStart, " OnStartup:NewConnection", false },
        OnOffCase { "ShowDownloadInFinder", showsDownloadInFinder, "", false },
        OnOffCase { "ShowDownloadInFinder", showsDownloadInFinder, "SHOWDOWNLOADINFINDER:ON", true },
        OnOffCase { "ShowDownloadInFinder", showsDownloadInFinder, "ShowDownloadInFinder:Off", false },
        OnOffCase { "ServerNotifications", notifiesInStrip, "", false },
        OnOffCase { "ServerNotifications", notifiesInStrip, "ServerNotifications:Self", true },
        OnOffCase { "ServerNotifications", notifiesInStrip, "ServerNotifications:Window", false },
        OnOffCase { "EnableRestore", restoreEnabled, "", false },
        OnOffCase { "EnableRestore", restoreEnabled, "enablerestore:on", true },
        OnOffCase { "EnableRestore", restoreEnabled, "EnableRestore:Yes", false },
        OnOffCase { "EnableRestore", restoreEnabled, "On", false },
        OnOffCase { "KeepConnectionsAlive", keepsConnectionsAlive, "", false },
        OnOffCase { "KeepConnectionsAlive", keepsConnectionsAlive, "KeepConnectionsAlive:On", true },
        OnOffCase { "CheckForUpdates", checksForUpdates, "", true },
        OnOffCase { "CheckForUpdates", checksForUpdates, "0", true },
        OnOffCase { "CheckForUpdates", checksForUpdates, "EnableUpdates:On", true },
        OnOffCase { "CheckForUpdates", checksForUpdates, "enableupdates:OFF", false },
        OnOffCase { "UsePassiveMode", usesPassiveMode, "", true },
        OnOffCase { "UsePassiveMode", usesPassiveMode, "UsePassiveMode:On", true },
        OnOffCase { "UsePassiveMode", usesPassiveMode, "usepassivemode:off", false },
        OnOffCase { "UsePassiveMode", usesPassiveMode, "UsePassiveMode:Off ", true },
        OnOffCase { "ConfirmBeforeRemovingFiles", confirmsRemoving, "", true },
        OnOffCase { "ConfirmBeforeRemovingFiles", confirmsRemoving, "ConfirmBeforeRemovingFiles:Off", false },
        OnOffCase { "ConfirmBeforeReplacingFiles", confirmsReplacing, "", true },
        OnOffCase { "ConfirmBeforeReplacingFiles", confirmsReplacing, "ConfirmBeforeReplacingFiles:Off", false },
        // A token of another setting is not this setting's token.
        OnOffCase { "ConfirmBeforeReplacingFiles", confirmsReplacing, "ConfirmBeforeRemovingFiles:Off", true }));

// Unlike the on/off settings, only the empty string means the default folder; an unknown token, or
// a bare folder name without the "DownloadFolder:" part, gives None.
TEST(DownloadFolderSetting, NamesTheFolderOrNone)
{
    const struct
    {
        QString value;
        DownloadFolder folder;
    } cases[] = {
        { "", DownloadFolder::Downloads },
        { "DownloadFolder:DownloadsFolder", DownloadFolder::Downloads },
        { "downloadfolder:desktopfolder", DownloadFolder::Desktop },
        { "DownloadFolder:DocumentsFolder", DownloadFolder::Documents },
        { "DownloadFolder:Trash", DownloadFolder::None },
        { "DesktopFolder", DownloadFolder::None },
    };
    for (const auto &c : cases)
        EXPECT_EQ(downloadFolder(c.value), c.folder) << c.value.toStdString();
}

// restoreDays takes the digits at the start and ignores the rest, so "5a" gives 5 and "abc" gives
// 0; validity is a separate check that accepts 1 to 30 only, so "31" and "999" read as numbers but
// are not valid.
TEST(RestoreDaysSetting, TakesTheLeadingNumberAndTheWindowKeepsOneToThirty)
{
    const struct
    {
        QString value;
        int days;
        bool valid;
    } cases[] = {
        { "", 0, false },
        { "0", 0, false },
        { "1", 1, true },
        { "7", 7, true },
        { "30", 30, true },
        { "31", 31, false },
        { "5a", 5, true },
        { "abc", 0, false },
        { "999", 999, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(restoreDays(c.value), c.days) << c.value.toStdString();
        EXPECT_EQ(isValidRestoreDays(c.value), c.valid) << c.value.toStdString();
    }
}

} // namespace
