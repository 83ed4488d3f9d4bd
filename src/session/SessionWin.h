#pragma once

#include "controller/DataPaths.h"
#include "dialogs/ProgressWin.h"
#include "ftpkit/FTPListItem.h"
#include "ftpkit/FTPListing.h"
#include "ftpkit/FTPResponse.h"
#include "ftpkit/FTPSocket.h"
#include "platform/Window.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

class BackupsTable;
class QAction;
class FileListView;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QResizeEvent;
class SessionToolbar;
class StripCanvas;
namespace platform {
class Timer;
}

// One window per FTP connection: it logs in through its socket, lists remote folders in its file list,
// opens folders and downloads opened files, and reports progress and failures. The paired connect window
// finds it by MyWindowID and calls Start; its sheets call back AbortTransfer.
class SessionWin : public platform::Window<QMainWindow>
{
    Q_OBJECT
public:
    SessionWin();
    ~SessionWin() override;

    // The remote folder now listed, absolute and slash-separated.
    QString myPath;
    int MyWindowID = 0;
    int MyConnectWindowID = 0;
    bool FTPStatus_Connected = false;
    const QString BackupsLocation = DataPaths::BackupsLocation;
    bool UploadisRestoration = false;
    QString RestoreName;
    QString CurrentTask;
    bool SelectedCell = false;
    QString FTPConnectionDetails_Hostname;
    QString FTPConnectionDetails_Port;
    QString FTPConnectionDetails_Username;
    QString FTPConnectionDetails_Password;
    QString FTPConnectionDetails_Type;
    QString FTPConnectionDetails_InitialPath;

    // Controls, in the order they are made. mySocket is never null; each Start gives the window a fresh
    // connection, so nothing left over from an earlier login reaches this window.
    FileListView *FileList;
    ftpkit::FTPSocket *mySocket;
    SessionToolbar *mToolbar;
    QCheckBox *CheckBox3;
    QCheckBox *CheckBox2;
    QCheckBox *CheckBox1;
    QComboBox *PopupMenu2;
    QComboBox *PopupMenu1;
    QLabel *StaticText2;
    QLabel *StaticText1;
    BackupsTable *BackupsList;
    platform::Timer *KeepAlive;
    StripCanvas *NotificationControls;
    QProgressBar *TransferBar;
    StripCanvas *IconCanvas;
    QLabel *notificationtext;

    // Lifecycle.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized();
    // The window's size as the program counts it: its content below the toolbar.
    QSize contentSize() const;
    void resizeContent(const QSize &size);
    platform::WindowRole windowRole() const override { return platform::WindowRole::Session; }
    void Start(const QString &host, int port, const QString &username, const QString &password, bool secure,
        const QString &initialPath);
    void KeepAlive_Action();

    // Socket events.
    void mySocket_LoggedIn();
    void mySocket_LoginFailed(const ftpkit::FTPResponse &reply);
    void mySocket_TimedOut(const QString &command, const ftpkit::FTPResponse &reply);
    void mySocket_TCPError(int number);
    void mySocket_ProtocolError(const ftpkit::FTPResponse &reply);
    void mySocket_OperationCompleted();
    void mySocket_AbortSuccess();
    void mySocket_QueueCompleted();
    void mySocket_FileComplete(bool upload);
    void mySocket_DirectoryComplete(bool upload);
    void mySocket_DeleteSuccess();
    void mySocket_DirectoryCreated();
    void mySocket_RenameSuccess();
    void mySocket_ListReceived(const ftpkit::FTPListing &listing);
    void mySocket_ProgressChange(const QString &task, const QString &detail);
    void mySocket_TransferProgress(double done, double total, double step);

    // Stops the running operation and its queue; before the login has succeeded, drops the connection.
    void AbortTransfer();

    // Progress display.
    void SetNotificationType();
    void ShowTransferLocal(double done, double total, double step);
    void SetLocalProgressComplete();
    ProgressWin *progressSheet() const { return myProgress; }

    // File list.
    void TakeAction(const ftpkit::FTPListItem &item);
    void FileList_DoubleClick();
    bool FileList_KeyDown(QKeyEvent *event);
    void FileList_MouseMove();
    bool Event_KeyDown(QKeyEvent *event);

    // Folder commands.
    void remote_RefreshList();
    void remote_GoRoot();
    void remote_GoBack();

    // The backups definition file, read into BackupsList.
    void read_BackupsDefinition();

    // Toolbar.
    void mToolbar_Action(QAction *item);

    // Hidden toolbar-setting controls.
    void CheckBox1_Action();
    void CheckBox2_Action();
    void CheckBox3_Action();
    void PopupMenu1_Open();
    void PopupMenu1_Change();
    void PopupMenu2_Open();
    void PopupMenu2_Change();

protected:
    QString MyInitialPath;

    void close_this_session();
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowProgress();
    void CloseProgress();
    void ShowError(const QString &title, const QString &message, const QString &code);

    void makeSocket();
    void layoutContent();

    QPointer<ProgressWin> myProgress;
};
