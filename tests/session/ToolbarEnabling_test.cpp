/*
 * Tests the toolbar rules as plain functions with no window. enabledItems turns a SessionState
 * into the set of items that are on, and hasBackupsFor says whether any backup folder matches the
 * listed path. Every expected Enabled is built by small lambdas and compared through describe.
 */
#include "session/ToolbarEnabling.h"

#include <gtest/gtest.h>

namespace {

using ToolbarEnabling::Enabled;
using ToolbarEnabling::SessionState;

// Lists the names of the flags that are on, in a fixed order, so that a failing comparison prints
// readable names rather than a raw struct.
std::string describe(const Enabled &e)
{
    std::string text;
    const std::pair<const char *, bool> items[] = { { "goBack", e.goBack }, { "root", e.root },
        { "newFolder", e.newFolder }, { "upload", e.upload }, { "download", e.download }, { "restore", e.restore },
        { "refresh", e.refresh }, { "remove", e.remove }, { "selectionRead", e.selectionRead } };
    for (const auto &[name, on] : items) {
        if (on)
            text += std::string(name) + " ";
    }
    return text;
}

TEST(ToolbarEnabling, TheItemsFollowConnectionBusySelectionFolderAndBackups)
{
    // The argument order must match SessionState's field order, since the lambda fills it by
    // aggregate initialization.
    const auto state = [](bool connected, bool busy, const char *dir, bool selected, bool backups, bool restore) {
        return SessionState { connected, busy, QString::fromUtf8(dir), selected, backups, restore };
    };
    // Expected items for a connected, idle window. Back and root need a folder below the root,
    // download and remove need a selected row, and restore needs its flag.
    const auto idle = [](bool below, bool selected, bool restore) {
        Enabled e;
        e.goBack = e.root = below;
        e.newFolder = e.upload = e.refresh = true;
        e.download = e.remove = selected;
        e.restore = restore;
        e.selectionRead = true;
        return e;
    };
    const Enabled none; // everything off, the spacers too, the selection not read
    // The initial folder was refused and nothing else listed: no command may act on a folder not shown.
    const auto noFolder = [](SessionState s) {
        s.folderShown = false;
        return s;
    };
    // With no folder shown, only root and refresh are on, and the selection is still read.
    const auto listOnly = [] {
        Enabled e;
        e.root = e.refresh = e.selectionRead = true;
        return e;
    };
    struct Case
    {
        const char *what;
        SessionState state;
        Enabled enabled;
    };
    // An empty working folder counts as below the root. Restore needs both backups here and
    // restore on, and busy or disconnected turns everything off.
    const Case cases[] = {
        { "before the login", state(false, false, "", false, false, false), none },
        { "lost, with a selection and backups", state(false, false, "/pub", true, true, true), none },
        { "a queue runs", state(true, true, "/pub", true, true, true), none },
        { "idle at the root", state(true, false, "/", false, false, false), idle(false, false, false) },
        { "idle below the root", state(true, false, "/pub", false, false, false), idle(true, false, false) },
        { "no working directory named", state(true, false, "", false, false, false), idle(true, false, false) },
        { "a row selected", state(true, false, "/pub", true, false, false), idle(true, true, false) },
        { "backups here, restore on", state(true, false, "/pub", false, true, true), idle(true, false, true) },
        { "backups here, restore off", state(true, false, "/pub", false, true, false), idle(true, false, false) },
        { "restore on, no backups here", state(true, false, "/pub", false, false, true), idle(true, false, false) },
        { "no folder shown: only refresh and root", noFolder(state(true, false, "/home/u", true, true, true)),
            listOnly() },
        { "no folder shown, the login folder the root", noFolder(state(true, false, "/", false, false, false)),
            listOnly() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(ToolbarEnabling::enabledItems(c.state)), describe(c.enabled)) << c.what;
}

// A match is on the whole path with letter case ignored, so "/pub/sub" does not match "/pub", and
// an empty list matches nothing.
TEST(ToolbarEnabling, BackupsCountForTheListedFolderLetterCaseAside)
{
    const QStringList folders { "/pub", "/Incoming" };
    EXPECT_TRUE(ToolbarEnabling::hasBackupsFor(folders, QStringLiteral("/incoming")));
    EXPECT_TRUE(ToolbarEnabling::hasBackupsFor(folders, QStringLiteral("/PUB")));
    EXPECT_FALSE(ToolbarEnabling::hasBackupsFor(folders, QStringLiteral("/pub/sub")));
    EXPECT_FALSE(ToolbarEnabling::hasBackupsFor({}, QStringLiteral("/")));
}

} // namespace
