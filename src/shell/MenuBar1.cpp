#include "shell/MenuBar1.h"

#include "connect/BookmarkMenuClass.h"
#include "controller/MakerSite.h"
#include "platform/TextEditItem.h"

#include <memory>

using platform::MenuItem;
using platform::MenuItemKind;

namespace {

struct Entry
{
    const char *name;
    QString text;
    const char *shortcut;
    bool autoEnable;
    MenuItemKind kind = MenuItemKind::Normal;
};

MenuItem *addMenu(platform::MenuItem &bar, const char *name, const QString &text)
{
    return bar.Append(std::make_unique<MenuItem>(QLatin1String(name), text));
}

void addEntries(MenuItem *menu, std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries) {
        menu->Append(
            std::make_unique<MenuItem>(QLatin1String(e.name), e.text, QLatin1String(e.shortcut), e.autoEnable, e.kind));
    }
}

} // namespace

MenuBar1::MenuBar1()
{
    setApplicationMenuTitle(QStringLiteral("&Tarvel Quenby"));
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled6();
}

void MenuBar1::Untitled0()
{
    // About, Check for Updates, Preferences and Quit show in the application menu, not in File.
    addEntries(addMenu(root(), "FileMenu", QStringLiteral("&File")),
        {
            { "FileNewConnection", QStringLiteral("New Connection"), "Cmd+N", true },
            { "FileOpen", QStringLiteral("Open..."), "Cmd+Shift+O", true },
            { "UntitledSeparator", QStringLiteral("-"), "", true },
            { "FileSaveAs", QStringLiteral("Save As..."), "Cmd+S", false },
            { "FileSaveConnection", QStringLiteral("Save Connection..."), "Cmd+Shift+S", false },
            { "FileQuit", QStringLiteral("Quit"), "Cmd+Q", true, MenuItemKind::QuitMenuItem },
            { "FileAboutTarvelQuenby", QStringLiteral("About Tarvel Quenby"), "", true, MenuItemKind::AppleMenuItem },
            { "FileCheckforUpdates", QStringLiteral("Check for Updates..."), "", true, MenuItemKind::AppleMenuItem },
            { "PreferencesMenu", QStringLiteral("Preferences..."), "Cmd+,", true, MenuItemKind::PrefsMenuItem },
            { "UntitledSeparator1", QStringLiteral("-"), "", true },
        });
}

void MenuBar1::Untitled1()
{
    // The platform's text editing, on the focused text field.
    using Command = platform::TextEditItem::Command;
    MenuItem *edit = addMenu(root(), "EditMenu", QStringLiteral("&Edit"));
    auto add = [edit](const char *name, const char *text, const char *shortcut, Command command) {
        edit->Append(std::make_unique<platform::TextEditItem>(
            QLatin1String(name), QLatin1String(text), QLatin1String(shortcut), command));
    };
    add("EditUndo", "&Undo", "Cmd+Z", Command::Undo);
    edit->Append(std::make_unique<MenuItem>(QStringLiteral("UntitledMenu0"), QStringLiteral("-")));
    add("EditCut", "Cu&t", "Cmd+X", Command::Cut);
    add("EditCopy", "&Copy", "Cmd+C", Command::Copy);
    add("EditPaste", "&Paste", "Cmd+V", Command::Paste);
    add("EditClear", "Clear", "", Command::Clear);
}

void MenuBar1::Untitled2()
{
    addEntries(addMenu(root(), "ActionsMenu", QStringLiteral("&Remote")),
        {
            { "RemoteRefresh", QStringLiteral("Refresh"), "Cmd+R", false },
            { "RemoteGoBack", QStringLiteral("Go Back"), "Cmd+z", false },
            { "RemoteGotoRoot", QStringLiteral("Go to Root"), "Cmd+x", false },
            { "UntitledSeparator5", QStringLiteral("-"), "", true },
            { "RemoteNewFolder", QStringLiteral("New Folder"), "Cmd+Shift+N", false },
            { "RemoteRenameItem", QStringLiteral("Rename"), "Cmd+K", false },
            { "UntitledSeparator4", QStringLiteral("-"), "", true },
            { "RemoteUpload", QStringLiteral("Upload"), "Cmd+U", false },
            { "RemoteDownload", QStringLiteral("Download"), "Cmd+d", false },
            { "UntitledSeparator3", QStringLiteral("-"), "", true },
            { "RemoteRemove", QStringLiteral("Remove Item"), "", false },
            { "UntitledSeparator6", QStringLiteral("-"), "", true },
            { "RemoteGetInfo", QStringLiteral("Get Info"), "Cmd+I", false },
        });
}

void MenuBar1::Untitled3()
{
    // Empty until the controller's bookmarks reading fills it; its entries run their own commands.
    auto menu = std::make_unique<BookmarkMenuClass>();
    menu->Name = QStringLiteral("BookmarksMenu");
    menu->Text = QStringLiteral("&Bookmarks");
    root().Append(std::move(menu));
}

void MenuBar1::Untitled4()
{
    addEntries(addMenu(root(), "RestoreMenu", QStringLiteral("Re&store")),
        {
            { "RestoreMenuItem", QStringLiteral("Restore Item"), "Cmd+=", false },
            { "UntitledSeparator0", QStringLiteral("-"), "", true },
            { "RemoveRestorableMenuItem", QStringLiteral("Remove All Restorable Items"), "", false },
        });
}

void MenuBar1::Untitled6()
{
    addEntries(addMenu(root(), "HelpMenu", QStringLiteral("&Help")),
        {
            { "HelpSambrelSite", MakerSite::Name, "", true },
            { "HelpOnlineHelp", QStringLiteral("Support"), "", true },
        });
}
