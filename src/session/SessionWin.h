#pragma once

#include "controller/DataPaths.h"
#include "dialogs/ProgressWin.h"
#include "ftpkit/FTPListItem.h"
#include "ftpkit/FTPListing.h"
#include "ftpkit/FTPResponse.h"
#include "ftpkit/FTPSocket.h"
#include "platform/Dialogs.h"
#include "platform/TextFileWriter.h"
#include "platform/Window.h"
#include "session/SessionCommands.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class BackupQueue;
class BackupsTable;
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
class DragOut;
class Timer;
} // namespace platform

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
    int MyNewFolderWindowID = 0;
    int MyRenameWindowID = 0;
    int MyRestoreItemWindowID = 0;
    // Where the file manager's copy of the drag marker lies after the last drop on a folder.
    QString PathFile;

    // Controls, in the order they are made. mySocket is never null; each Start gives the window a fresh
    // connection, so nothing left over from an earlier login reaches this window.
    FileListView *FileList;
    ftpkit::FTPSocket *mySocket;
    // The remote commands, each connected to its function below; the toolbar shows them.
    const SessionCommands commands;
    SessionToolbar *mToolbar;
    QCheckBox *CheckBox3;
    QCheckBox *CheckBox2;
    QCheckBox *CheckBox1;
    QComboBox *PopupMenu2;
    QComboBox *PopupMenu1;
    QLabel *StaticText2;
    QLabel *StaticText1;
    platform::Timer *ToolbarUpdater;
    BackupsTable *BackupsList;
    platform::Timer *KeepAlive;
    StripCanvas *NotificationControls;
    QProgressBar *TransferBar;
    StripCanvas *IconCanvas;
    QLabel *notificationtext;
    // Runs once, 300 ms after a row was dropped on a folder, to take away the marker's copy.
    platform::Timer *delete_temp;
    // The drag of a row to a file manager; tests stand in for the file manager through its seam.
    platform::DragOut *rowDrag;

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
    void mySocket_QueueCompleted(const ftpkit::FTPQueue &queue);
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

    // Commands that change the server run only on a session logged in and idle; a command that waited for
    // the user checks again before it writes a record or starts its queue.
    bool canRunCommand() const;
    // While one lives, the session is waiting for the user's answer and the keep-alive starts no listing.
    class UserQuestion
    {
    public:
        explicit UserQuestion(SessionWin &session);
        ~UserQuestion();
        UserQuestion(const UserQuestion &) = delete;
        UserQuestion &operator=(const UserQuestion &) = delete;

    private:
        QPointer<SessionWin> m_session;
    };
    bool isAskingUser() const { return m_questions > 0; }
    // A message on the window, for the user to read; the keep-alive waits until it is closed.
    // Names in the texts are shown with platform::shownName; details holds what they give shortened.
    void tellUser(const QString &message, const QString &explanation, const QString &details = {});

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

    // Upload: local files and folders dropped on the file list, or one file chosen; each into the listed
    // folder, asking before it replaces a listed item and keeping a backup of it.
    void FileList_DropObject(const QList<QUrl> &items);
    void remote_Upload();

    // Remove: the selected items, after the question unless it is switched off, with backups.
    void remote_RemoveItemConfirm();
    void remote_RemoveItem();

    // Starts an operation's queue; when it has run, tells the user of any item kept, not uploaded or not
    // removed, under the headline.
    void performQueue(const BackupQueue &queue, const QString &headline);
    // Starts a queue; once it has run, the lines that problems() gives then (if given) are shown under the
    // headline. Every queue of the session starts here, so a cancelled one is known as one.
    void performReported(
        const ftpkit::FTPQueue &queue, const QString &headline, const std::function<QStringList()> &problems = {});

    // Writes the session's connection as a desktop link file, where the user says.
    void save_SessiontoDesktop();

    // Folder commands.
    void remote_RefreshList();
    void remote_GoRoot();
    void remote_GoBack();
    // Opens a new-folder sheet; its OK comes back as remote_NewFolderCreate.
    void remote_NewFolder();
    void remote_NewFolderCreate(const QString &name);
    // Opens a rename sheet for the last selected row; its OK comes back as renameItem.
    void remote_Rename();
    // Renames an item of the folder shown (RNFR, RNTO).
    void renameItem(const QString &from, const QString &to);

    // Downloads.
    // Every selected row into the download folder of the settings.
    void remote_Download();
    // Every selected row to a path the user chose: one row to that path, several each under its own name
    // in its folder.
    void remote_DownloadSaveAs(const QString &path);
    // Save As with its dialog (the File menu's): opens in Documents suggesting the last selected row's name,
    // then downloads the rows that were selected when it was asked.
    void saveAsWithDialog();
    // The name a save dialog suggests: the last selected row's, made a local name; empty with none.
    QString saveAsSuggestedName() const;
    // A row pressed and dragged: the drag of that row to a file manager.
    bool FileList_CellClick(int row, int column, int x, int y);
    void delete_temp_Action();
    void delete_temp_file();

    // Restore: opens the restore window on the folder shown; the version chosen there comes back to
    // remote_RestoreUploader with the folder it was chosen in, and is uploaded there under the item's name.
    void remote_RestoreItem();
    void remote_RestoreUploader(const QString &copyLocation, const QString &itemName, const QString &chosenIn);
    // After the question, deletes every backup copy and record.
    void RemoveAllRestorableItems();

    // The backups definition file, read into BackupsList; a file refused is said on stderr.
    void read_BackupsDefinition();
    // Appends an operation's backup records (the seven fields each, in their order) in one write, so a
    // failure cannot leave half an operation recorded; then the list is read again.
    platform::WriteResult write_Add1_BackupsDefinition(const QList<QStringList> &records);

    // Sets the commands' enabled state by the session's state now; the timer runs it every 200 ms, the
    // menus' enabling pass and the Delete key before they read it.
    void ToolbarUpdater_Action();

    // Hidden toolbar-setting controls.
    void CheckBox1_Action();
    void CheckBox2_Action();
    void CheckBox3_Action();
    void PopupMenu1_Open();
    void PopupMenu1_Change();
    void PopupMenu2_Open();
    void PopupMenu2_Change();

    // A new error sheet on this window; its OK shows the pair's connect window unless the code is 550.
    void ShowError(const QString &title, const QString &message, const QString &code);

protected:
    QString MyInitialPath;

    void close_this_session();
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowProgress();
    void CloseProgress();

    void makeSocket();
    void layoutContent();

    // Downloads.
    QList<ftpkit::FTPListItem> selectedItems() const;
    // Downloads the entries of the remote folder to the local targets targetOf gives.
    void downloadInto(const QString &folder, const QList<ftpkit::FTPListItem> &items,
        const std::function<QString(const ftpkit::FTPListItem &)> &targetOf);
    void downloadSaveAs(const QString &folder, const QList<ftpkit::FTPListItem> &items, const QString &path);
    // One question naming the rows whose local files in folder a download would replace: true to go on with
    // items, from which Skip has taken those rows; false to download nothing.
    bool askToReplace(
        const QList<ftpkit::FTPListItem> &existing, const QString &folder, QList<ftpkit::FTPListItem> &items);
    void rowDropped(const QString &folder);
    void tellNothingDownloaded();

    // The message that tells of items that failed or were kept; none when there are none.
    std::optional<platform::MessageBox> problemsMessage(const QStringList &problems, const QString &headline);

    QPointer<ProgressWin> myProgress;
    int m_questions = 0;
    std::optional<ftpkit::FTPListItem> m_draggedItem;
    QString m_draggedFolder; // the folder m_draggedItem is listed in
    std::optional<UserQuestion> m_dragWait;
    // The running queue's report, while the user may have to hear of it.
    struct QueueReport
    {
        QString headline;
        std::function<QStringList()> problems;
    };
    std::optional<QueueReport> m_queueReport;
    // A queue was cancelled: what it did before it stopped (part of an upload) shows in the next listing.
    bool m_listAfterAbort = false;
};
