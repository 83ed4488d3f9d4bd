#pragma once

#include <QToolBar>

class QAction;

// The session window's toolbar: eight buttons, a separator and a flexible space. Each item is known by
// its name; pressing one raises Action with it.
class SessionToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit SessionToolbar(QWidget *parent = nullptr);

    // In toolbar order.
    QAction *toolbar_goback;
    QAction *toolbar_root;
    QAction *ToolItem2;
    QAction *toolbar_newfolder;
    QAction *toolbar_upload;
    QAction *toolbar_download;
    QAction *toolbar_restore;
    QAction *toolbar_refresh;
    QAction *ToolItem1;
    QAction *toolbar_remove;

    // The item at a toolbar position (0 first), nullptr past the end.
    QAction *item(int index) const;
    int itemCount() const;
    // Sets Enabled of every item of that name, letter case aside.
    void setItemEnabled(const QString &name, bool enabled);

signals:
    void Action(QAction *item);
};
