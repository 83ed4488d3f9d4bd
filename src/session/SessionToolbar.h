#pragma once

#include <QToolBar>

class QAction;
struct SessionCommands;

// The session window's toolbar: the session's eight commands, a separator after the first two and a
// flexible space before Remove. It only shows the commands: each action runs its own command.
class SessionToolbar : public QToolBar
{
    Q_OBJECT
public:
    SessionToolbar(const SessionCommands &commands, QWidget *parent = nullptr);

    // The separator after Root and the flexible space before Remove.
    QAction *ToolItem2;
    QAction *ToolItem1;

    // The item at a toolbar position (0 first), nullptr past the end.
    QAction *item(int index) const;
    int itemCount() const;
};
