#pragma once

#include <QToolBar>

class QAction;

// The preferences window's toolbar: one toggle button per pane, General first and pressed. Pressing a
// button raises Action with it; the buttons form one group, so the pressed one is the pane chosen last.
class PreferencesToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit PreferencesToolbar(QWidget *parent = nullptr);

    QAction *prefstb_general;
    QAction *prefstb_restore;
    QAction *prefstb_network;
    QAction *prefstb_advanced;

    // The button of a pane (0 General ... 3 Advanced); nullptr for any other index.
    QAction *button(int pane) const;
    // Where the button of an action lies on screen: the tool button that shows it.
    QWidget *buttonWidget(QAction *item) const;

signals:
    void Action(QAction *item);

private:
    void Constructor();
};
