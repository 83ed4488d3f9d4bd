#pragma once

#include <QToolBar>

class QAction;

// The session window's toolbar. Each item is known by its name; pressing one raises Action with it.
class SessionToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit SessionToolbar(QWidget *parent = nullptr);

    QAction *toolbar_goback;
    QAction *toolbar_root;
    QAction *ToolItem2;
    QAction *toolbar_refresh;

    // The item at a toolbar position (0 first), nullptr past the end.
    QAction *item(int index) const;

signals:
    void Action(QAction *item);
};
