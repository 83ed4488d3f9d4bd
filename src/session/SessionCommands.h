#pragma once

#include <QList>

class QAction;
class QObject;

// The session window's remote commands, one action each. The toolbar shows these actions, the Remote and
// Restore menu entries take their enabled state from them and trigger them, and the Delete key triggers
// Remove: a command is enabled, and runs, in one place. The window connects each to its command and sets
// their enabled state.
struct SessionCommands
{
    // The actions are the owner's children.
    explicit SessionCommands(QObject *owner);

    QAction *const goBack;
    QAction *const root;
    QAction *const newFolder;
    QAction *const upload;
    QAction *const download;
    QAction *const restore;
    QAction *const refresh;
    QAction *const remove;

    // Every one, in toolbar order.
    QList<QAction *> all() const { return { goBack, root, newFolder, upload, download, restore, refresh, remove }; }
};
