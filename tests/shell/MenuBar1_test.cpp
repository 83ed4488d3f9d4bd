/*
 * Checks the menu bar MenuBar1 builds against a flat table of every menu and entry, with name,
 * text, shortcut, auto-enable flag and kind. flatten walks the root two levels deep. It emits a
 * row with an empty parent for each menu, followed by rows for its entries, so one vector
 * comparison checks order as well as content. Other tests check that each top-level menu has a
 * distinct Alt mnemonic and that each accessor returns the entry with its name. The Bookmarks menu
 * is expected to be an empty BookmarkMenuClass.
 */
#include "connect/BookmarkMenuClass.h"
#include "shell/MenuBar1.h"
#include "support/QtPrinters.h"

#include <QKeySequence>
#include <gtest/gtest.h>

using platform::MenuItem;
using platform::MenuItemKind;

namespace {

// The defaulted operator== compares every field, shortcuts as exact strings, so "Cmd+z" and
// "Cmd+Z" count as different rows.
struct Row
{
    QString menu;
    QString name;
    QString text;
    QString shortcut;
    bool autoEnable;
    MenuItemKind kind;

    bool operator==(const Row &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing comparison prints
// readable rows rather than raw bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.menu.toStdString() << " / " << row.name.toStdString() << " \"" << row.text.toStdString() << "\" ["
         << row.shortcut.toStdString() << "] " << (row.autoEnable ? "auto" : "manual") << " kind " << int(row.kind);
}

// Short aliases keep the table's kind column narrow.
constexpr MenuItemKind Item = MenuItemKind::Normal;
constexpr MenuItemKind Apple = MenuItemKind::AppleMenuItem;
constexpr MenuItemKind Prefs = MenuItemKind::PrefsMenuItem;
constexpr MenuItemKind Quit = MenuItemKind::QuitMenuItem;

// The bar as a flat table: each menu (menu "" ) followed by its entries, in order of creation.
const std::vector<Row> expected = {
    { "", "FileMenu", "&File", "", true, Item },
    { "FileMenu", "FileNewConnection", "New Connection", "Cmd+N", true, Item },
    { "FileMenu", "FileOpen", "Open...", "Cmd+Shift+O", true, Item },
    { "FileMenu", "UntitledSeparator", "-", "", true, Item },
    { "FileMenu", "FileSaveAs", "Save As...", "Cmd+S", false, Item },
    { "FileMenu", "FileSaveConnection", "Save Connection...", "Cmd+Shift+S", false, Item },
    { "FileMenu", "FileQuit", "Quit", "Cmd+Q", true, Quit },
    { "FileMenu", "FileAboutTarvelQuenby", "About Tarvel Quenby", "", true, Apple },
    { "FileMenu", "FileCheckforUpdates", "Check for Updates...", "", true, Apple },
    { "FileMenu", "PreferencesMenu", "Preferences...", "Cmd+,", true, Prefs },
    { "FileMenu", "UntitledSeparator1", "-", "", true, Item },
    { "", "EditMenu", "&Edit", "", true, Item },
    { "EditMenu", "EditUndo", "&Undo", "Cmd+Z", true, Item },
    { "EditMenu", "UntitledMenu0", "-", "", true, Item },
    { "EditMenu", "EditCut", "Cu&t", "Cmd+X", true, Item },
    { "EditMenu", "EditCopy", "&Copy", "Cmd+C", true, Item },
    { "EditMenu", "EditPaste", "&Paste", "Cmd+V", true, Item },
    { "EditMenu", "EditClear", "Clear", "", true, Item },
    { "", "ActionsMenu", "&Remote", "", true, Item },
    { "ActionsMenu", "RemoteRefresh", "Refresh", "Cmd+R", false, Item },
    { "ActionsMenu", "RemoteGoBack", "Go Back", "Cmd+z", false, Item },
    { "ActionsMenu", "RemoteGotoRoot", "Go to Root", "Cmd+x", false, Item },
    { "ActionsMenu", "UntitledSeparator5", "-", "", true, Item },
    { "ActionsMenu", "RemoteNewFolder", "New Folder", "Cmd+Shift+N", false, Item },
    { "ActionsMenu", "RemoteRenameItem", "Rename", "Cmd+K", false, Item },
    { "ActionsMenu", "UntitledSeparator4", "-", "", true, Item },
    { "ActionsMenu", "RemoteUpload", "Upload", "Cmd+U", false, Item },
    { "ActionsMenu", "RemoteDownload", "Download", "Cmd+d", false, Item },
    { "ActionsMenu", "UntitledSeparator3", "-", "", true, Item },
    { "ActionsMenu", "RemoteRemove", "Remove Item", "", false, Item },
    { "ActionsMenu", "UntitledSeparator6", "-", "", true, Item },
    { "ActionsMenu", "RemoteGetInfo", "Get Info", "Cmd+I", false, Item },
    { "", "BookmarksMenu", "&Bookmarks", "", true, Item },
    { "", "RestoreMenu", "Re&store", "", true, Item },
    { "RestoreMenu", "RestoreMenuItem", "Restore Item", "Cmd+=", false, Item },
    { "RestoreMenu", "UntitledSeparator0", "-", "", true, Item },
    { "RestoreMenu", "RemoveRestorableMenuItem", "Remove All Restorable Items", "", false, Item },
    { "", "HelpMenu", "&Help", "", true, Item },
    { "HelpMenu", "HelpSambrelSite", "Sambrel Website", "", true, Item },
    { "HelpMenu", "HelpOnlineHelp", "Support", "", true, Item },
};

// Assumes exactly two levels and checks that each entry has no children, so a submenu fails here
// instead of being left out of the rows.
std::vector<Row> flatten(MenuItem &bar)
{
    std::vector<Row> rows;
    for (int m = 0; m < bar.Count(); ++m) {
        MenuItem *menu = bar.Item(m);
        // Top-level menus get an empty parent name, matching the table's rows with menu "".
        rows.push_back({ "", menu->Name, menu->Text, menu->KeyboardShortcut, menu->AutoEnable, menu->Kind });
        for (int e = 0; e < menu->Count(); ++e) {
            MenuItem *entry = menu->Item(e);
            EXPECT_EQ(entry->Count(), 0) << entry->Name.toStdString();
            rows.push_back(
                { menu->Name, entry->Name, entry->Text, entry->KeyboardShortcut, entry->AutoEnable, entry->Kind });
        }
    }
    return rows;
}

TEST(MenuBar1, HoldsEveryMenuAndEntryInOrder)
{
    MenuBar1 bar;
    // One comparison covers count, order and every field, and PrintTo shows any row that differs.
    EXPECT_EQ(flatten(bar.root()), expected);
}

TEST(MenuBar1, EachMenuOpensWithAnAltLetterOfItsOwn)
{
    MenuBar1 bar;
    QList<QKeySequence> letters;
    for (int m = 0; m < bar.root().Count(); ++m) {
        // QKeySequence::mnemonic returns Alt plus the letter after '&' in the text, for example
        // Alt+F for "&File"; text without an ampersand gives an empty sequence.
        const QKeySequence letter = QKeySequence::mnemonic(bar.root().Item(m)->Text);
        EXPECT_FALSE(letter.isEmpty()) << bar.root().Item(m)->Text.toStdString();
        // Two menus sharing a letter would fail here.
        EXPECT_FALSE(letters.contains(letter)) << bar.root().Item(m)->Text.toStdString();
        letters.append(letter);
    }
}

TEST(MenuBar1, AccessorsFindTheirEntriesByName)
{
    MenuBar1 bar;
    const std::pair<platform::MenuItem *, const char *> accessors[] = {
        { bar.FileNewConnection(), "FileNewConnection" },
        { bar.FileSaveAs(), "FileSaveAs" },
        { bar.FileSaveConnection(), "FileSaveConnection" },
        { bar.FileAboutTarvelQuenby(), "FileAboutTarvelQuenby" },
        { bar.FileCheckforUpdates(), "FileCheckforUpdates" },
        { bar.PreferencesMenu(), "PreferencesMenu" },
        { bar.RemoteRefresh(), "RemoteRefresh" },
        { bar.RemoteGoBack(), "RemoteGoBack" },
        { bar.RemoteGotoRoot(), "RemoteGotoRoot" },
        { bar.RemoteNewFolder(), "RemoteNewFolder" },
        { bar.RemoteRenameItem(), "RemoteRenameItem" },
        { bar.RemoteUpload(), "RemoteUpload" },
        { bar.RemoteDownload(), "RemoteDownload" },
        { bar.RemoteRemove(), "RemoteRemove" },
        { bar.RestoreMenuItem(), "RestoreMenuItem" },
        { bar.RemoveRestorableMenuItem(), "RemoveRestorableMenuItem" },
        { bar.BookmarksMenu(), "BookmarksMenu" },
    };
    // ASSERT stops before dereferencing an accessor that found nothing.
    for (const auto &[item, name] : accessors) {
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->Name, QLatin1String(name));
    }
    // The Bookmarks menu starts with no entries of its own.
    EXPECT_EQ(bar.BookmarksMenu()->Count(), 0);
    // The dynamic_cast confirms the accessor returns the bookmarks menu class, not a plain
    // MenuItem.
    EXPECT_NE(dynamic_cast<BookmarkMenuClass *>(bar.BookmarksMenu()), nullptr);
}

} // namespace
