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
#include "session/Operation.h"
#include "session/Session.h"
#include "session/SessionCommands.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class FileListView;
class QKeyEvent;
class QResizeEvent;
class ProgressStrip;
class SessionToolbar;
class ToolbarSettingControls;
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

    // The connection's state apart from the window: what operations and the menus read.
    Session *session() const { return m_session; }
    int MyWindowID = 0;
    int MyConnectWindowID = 0;
    // Set on every toolbar update: whether a row is selected.
    bool SelectedCell = false;
    // Where the file manager's copy of the drag marker lies after the last drop on a folder.
    QString PathFile;

    // Controls, in the order they are made.
    // The file list. A list that showed a large folder is replaced by a new one (renewFileList): read it
    // here each time, never keep it.
    FileListView *FileList;
    // The remote commands, each connected to its function below; the toolbar shows them.
    const SessionCommands commands;
    SessionToolbar *mToolbar;
    ToolbarSettingControls *ToolbarSettings;
    platform::Timer *ToolbarUpdater;
    platform::Timer *KeepAlive;
    ProgressStrip *NotificationControls;
    // Runs once, 300 ms after a row was dropped on a folder, to take away the marker's copy.
    platform::Timer *delete_temp;
    // The drag of a row to a file manager; tests stand in for the file manager through its seam.
    platform::DragOut *rowDrag;

    // Lifecycle.
    void Event_Open() override;
    void Event_Close() override;
    // The window's size as the program counts it: its content below the toolbar.
    QSize contentSize() const;
    void resizeContent(const QSize &size);
    platform::WindowRole windowRole() const override { return platform::WindowRole::Session; }
    void Start(const QString &host, int port, const QString &username, const QString &password, bool secure,
        const QString &initialPath);

    // Stops the running operation and its queue; before the login has succeeded, drops the connection.
    void AbortTransfer();

    // Progress display: in the strip or on a progress sheet, as the settings say.
    void SetNotificationType();
    ProgressWin *progressSheet() const { return myProgress; }

    // File list.
    void TakeAction(const ftpkit::FTPListItem &item);
    void FileList_DoubleClick();
    bool FileList_KeyDown(QKeyEvent *event);
    bool Event_KeyDown(QKeyEvent *event);

    // Upload: local files and folders dropped on the file list, or one file chosen; each into the listed
    // folder, asking before it replaces a listed item and keeping a backup of it.
    void FileList_DropObject(const QList<QUrl> &items);
    void remote_Upload();

    // Remove: the selected items, after the question unless it is switched off, with backups.
    void remote_RemoveItemConfirm();
    void remote_RemoveItem();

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
    // Renames an item of the folder shown (RNFR, RNTO), once a listing made for it shows no other item of the
    // new name.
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

    // Restore: opens the restore window on the folder shown; the version chosen there comes back to
    // remote_RestoreUploader with the folder it was chosen in, and is uploaded there under the item's name.
    void remote_RestoreItem();
    void remote_RestoreUploader(const QString &copyLocation, const QString &itemName, const QString &chosenIn);
    // After the question, deletes every backup copy and record.
    void RemoveAllRestorableItems();

    // Sets the commands' enabled state by the session's state now; the timer runs it every 200 ms, the
    // menus' enabling pass and the Delete key before they read it.
    void ToolbarUpdater_Action();

    // A new error sheet on this window; its OK shows the pair's connect window unless the code is 550.
    void ShowError(const QString &title, const QString &message, const QString &code);

protected:
    void close_this_session();
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowProgress();
    void CloseProgress();

    void connectSocket(ftpkit::FTPSocket *socket);
    void wireFileList();
    void renewFileList();
    void layoutContent();
    void Event_Resized();
    void KeepAlive_Action();
    void FileList_MouseMove();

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
    // Names the listing left out (see FTPListing::unreadable()), once for the folder shown.
    void tellLeftOut(const ftpkit::FTPListing &listing);

    // A message on the window, for the user to read; the keep-alive waits until it is closed.
    // Names in the texts are shown with platform::shownName; details holds what they give shortened.
    void tellUser(const QString &message, const QString &explanation, const QString &details = {});
    // A name the server must never see: the user is told, on the window, and nothing is sent.
    bool refusedName(const QString &name, const QString &what);
    // A command the session cannot take now (Session::canRunCommand): the user is told why, under
    // nothingDone, and it does nothing.
    bool refusedNow(const QString &nothingDone);
    // Lists the folder shown again, as the window does after a command; the Refresh command checks first.
    void listFolderShown();
    // Starts an operation, its end shown on this window.
    void startOperation(Operation *operation);
    // What an operation's end tells the user; the strip shows the work done after it.
    void showOutcome(const Operation::Outcome &outcome);

    // Downloads.
    QList<ftpkit::FTPListItem> selectedItems() const;
    void rowDropped(const QString &folder);
    void delete_temp_Action();
    void delete_temp_file();

    // The message that tells of items that failed or were kept; none when there are none.
    std::optional<platform::MessageBox> problemsMessage(const QStringList &problems, const QString &headline);

    Session *m_session;
    QString MyInitialPath;
    QPointer<ProgressWin> myProgress;
    std::optional<ftpkit::FTPListItem> m_draggedItem;
    QString m_draggedFolder; // the folder m_draggedItem is listed in
    std::optional<Session::UserQuestion> m_dragWait;
    // A queue was cancelled: what it did before it stopped (part of an upload) shows in the next listing.
    bool m_listAfterAbort = false;
    // Closed, or going: no message opens on it any more.
    bool m_closing = false;
    // The initial folder could not be listed (once a login): the window lists the login folder instead.
    bool m_initialFolderRefused = false;
    // The folder last listed and the names left out of it that the user has been told of.
    QString m_leftOutFolder;
    QSet<QString> m_leftOutTold;
};
