#pragma once

#include "platform/MenuModel.h"

// The application's only menu bar: File, Edit, Remote, Bookmarks, Restore and Help. Its entries are
// reached by name alone: the enabling rules through the accessors below, the command handlers through
// the binding table, the bookmarks reader through BookmarksMenu.
class MenuBar1 : public platform::MenuModel
{
    Q_OBJECT
public:
    MenuBar1();

    // The entries the enabling rules and the bookmarks reader use; nullptr when the bar has none of that
    // name.
    platform::MenuItem *FileNewConnection() { return find(QStringLiteral("FileNewConnection")); }
    platform::MenuItem *FileSaveAs() { return find(QStringLiteral("FileSaveAs")); }
    platform::MenuItem *FileSaveConnection() { return find(QStringLiteral("FileSaveConnection")); }
    platform::MenuItem *FileAboutTarvelQuenby() { return find(QStringLiteral("FileAboutTarvelQuenby")); }
    platform::MenuItem *FileCheckforUpdates() { return find(QStringLiteral("FileCheckforUpdates")); }
    platform::MenuItem *PreferencesMenu() { return find(QStringLiteral("PreferencesMenu")); }
    platform::MenuItem *RemoteRefresh() { return find(QStringLiteral("RemoteRefresh")); }
    platform::MenuItem *RemoteGoBack() { return find(QStringLiteral("RemoteGoBack")); }
    platform::MenuItem *RemoteGotoRoot() { return find(QStringLiteral("RemoteGotoRoot")); }
    platform::MenuItem *RemoteNewFolder() { return find(QStringLiteral("RemoteNewFolder")); }
    platform::MenuItem *RemoteRenameItem() { return find(QStringLiteral("RemoteRenameItem")); }
    platform::MenuItem *RemoteUpload() { return find(QStringLiteral("RemoteUpload")); }
    platform::MenuItem *RemoteDownload() { return find(QStringLiteral("RemoteDownload")); }
    platform::MenuItem *RemoteRemove() { return find(QStringLiteral("RemoteRemove")); }
    platform::MenuItem *RestoreMenuItem() { return find(QStringLiteral("RestoreMenuItem")); }
    platform::MenuItem *RemoveRestorableMenuItem() { return find(QStringLiteral("RemoveRestorableMenuItem")); }
    platform::MenuItem *BookmarksMenu() { return find(QStringLiteral("BookmarksMenu")); }

private:
    // The builders, one per menu, run by the constructor in this order (the numbers skip 5).
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled6();
};
