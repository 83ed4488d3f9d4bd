#pragma once

#include "platform/Window.h"
#include "preferences/PaneHeightAnimation.h"
#include "preferences/PreferenceChoices.h"

#include <QMainWindow>
#include <QString>

class PreferencesToolbar;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
namespace platform {
class Timer;
}

// The window in which the user edits the preferences: a toolbar of four panes above a page panel, and OK,
// Cancel and help below it. It exists at most once. Nothing reaches the settings before OK, which stores
// every control, has the open session windows lay themselves out again and the settings file written;
// Cancel, and a close asked for by the window manager, store nothing.
class PreferencesWindow : public platform::Window<QMainWindow>
{
    Q_OBJECT
public:
    PreferencesWindow();

    // The one preferences window: the open one (already while its own open event runs), else a new one,
    // opened and filled from the settings. It does not bring an open window to the front: callers Show it.
    static PreferencesWindow *instance();
    // Closes the open preferences window, storing nothing; with none open, nothing happens.
    static void closeIfOpen();
    // Makes the window visible and brings it to the front.
    void Show();

    // The pane shown: 0 General, 1 Restore, 2 Network, 3 Advanced.
    int currentprefs = 0;
    // The re-selection click at opening: its screen point, and where the pointer was before it.
    int clickpositionx = 0;
    int clickpositiony = 0;
    int originalx = 0;
    int originaly = 0;
    // The content height the animation moves to.
    int tabheight = 0;

    // The height of the content area below the toolbar, which each pane sets.
    int contentHeight();
    void setContentHeight(int height);

    // Controls on the window.
    PreferencesToolbar *mToolbar;
    QStackedWidget *PagePanel1;
    QPushButton *okbutton;
    QPushButton *cancelbutton;
    QPushButton *helpbutton;
    platform::Timer *settabtimer;
    platform::Timer *pixeltimer;

    // General.
    QRadioButton *startupradio1;
    QRadioButton *startupradio2;
    QRadioButton *startupradio3;
    QComboBox *DownloadFolderPopup;
    QCheckBox *ShowInFinderCheckbox;
    QCheckBox *UploadInvisibleItemsCheckbox;
    QRadioButton *ServerNotificationRadio1;
    QRadioButton *ServerNotificationRadio2;
    // Restore.
    QCheckBox *EnableRecoveryCheckbox;
    QLineEdit *RecoveryMaxFilesTextfield;
    QCheckBox *RecoveryIgnoreFilesLargerThanCheckbox;
    // Network.
    QCheckBox *updatecheckbox;
    QRadioButton *MajorMinorUpdatesRadio1;
    QRadioButton *MajorMinorUpdatesRadio2;
    QCheckBox *KeepConnectionsAliveCheckbox;
    QCheckBox *UsePassiveModeCheckbox;
    // Advanced.
    QLineEdit *bookmarkspathtext;
    QPushButton *Changebutton;
    QCheckBox *ConfirmBeforeRemovingFilesCheckbox;
    QCheckBox *ConfirmBeforeReplacingFilesCheckbox;

    void Event_Open() override;
    void Event_Close() override;
    platform::WindowRole windowRole() const override { return platform::WindowRole::Preferences; }
    void SetControlValues();

    void okbutton_Action();
    void cancelbutton_Action();
    void mToolbar_Action(QAction *item);
    void Changebutton_Action();
    void updatecheckbox_Action();
    void RecoveryMaxFilesTextfield_SelChange();
    void RecoveryMaxFilesTextfield_LostFocus();
    void EnableRecoveryCheckbox_Action();
    void settabtimer_Action();
    void pixeltimer_Action();

    // The controls as plain values.
    PreferenceChoices choices() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void createGeneralPane(QWidget *page);
    void createRestorePane(QWidget *page);
    void createNetworkPane(QWidget *page);
    void createAdvancedPane(QWidget *page);
    void showChoices(const PreferenceChoices &choices);
    void setDaysText(const QString &text);
    // Places what is fixed to the content's edges: the page panel and the buttons below it.
    void layoutContent();
    void showPaneAndButtons(bool visible);
    // Whether the re-selection click can land on the button now: the window is on screen and the button
    // is what lies under its own centre.
    bool canClick(QWidget *button) const;
    // A message on the window with OK alone.
    void tell(const QString &message, const QString &explanation);

    QWidget *m_content;
    QButtonGroup *m_startupGroup;
    QButtonGroup *m_serverNotificationGroup;
    QButtonGroup *m_updateNotificationGroup;
    // The days text as the rules last left it: an edit is judged against it.
    QString m_daysText;
    PaneHeightAnimation m_heightAnimation;
    int m_reselectTicks = 0;
    bool m_applying = false;
};
