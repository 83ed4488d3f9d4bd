#pragma once

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QWidget;
class SessionToolbar;

// A session window's toolbar settings as controls: whether the toolbar shows, has its button, offers links,
// and its display mode and size. They lie outside the window's content and are never shown.
class ToolbarSettingControls : public QObject
{
    Q_OBJECT
public:
    ToolbarSettingControls(QMainWindow *window, SessionToolbar *toolbar, QWidget *content);

    QCheckBox *CheckBox3;
    QCheckBox *CheckBox2;
    QCheckBox *CheckBox1;
    QComboBox *PopupMenu2;
    QComboBox *PopupMenu1;
    QLabel *StaticText2;
    QLabel *StaticText1;

    void CheckBox1_Action();
    void CheckBox2_Action();
    void CheckBox3_Action();
    void PopupMenu1_Change();
    void PopupMenu2_Change();

    // Beyond the right edge of content this wide, where no one reaches them.
    void place(int contentWidth);

private:
    void PopupMenu1_Open();
    void PopupMenu2_Open();

    QMainWindow *m_window;
    SessionToolbar *m_toolbar;
};
