// The session window's navigation and folder commands: refresh, go to root, go back, new folder, rename.
// Each ends in one request on the window's socket; its outcome comes back as a socket event.

#include "controller/AppState.h"
#include "controller/ConnectionPairs.h"
#include "dialogs/NewFolderWindow.h"
#include "dialogs/RenameWindow.h"
#include "ftpkit/FTPModule.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/FolderCommandRules.h"
#include "session/SessionWin.h"
#include "shell/AppImages.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A name the server must never see: the user is told, on the window, and nothing is sent.
bool refusedName(SessionWin *session, const QString &name, const QString &what)
{
    const QString problem = FolderCommandRules::nameProblem(name);
    if (problem.isEmpty())
        return false;
    session->tellUser(what, problem);
    return true;
}

} // namespace

void SessionWin::remote_RefreshList()
{
    mySocket->ListFiles(myPath, false);
}

void SessionWin::remote_GoRoot()
{
    mySocket->ListFiles(QStringLiteral("/"), false);
}

void SessionWin::remote_GoBack()
{
    mySocket->ListFiles(ftpkit::ParentDirectory(myPath, QStringLiteral("/")), false);
}

void SessionWin::remote_NewFolder()
{
    auto *sheet = platform::openWindow<NewFolderWindow>();
    MyNewFolderWindowID = AppState::nextWindowId(&AppState::NewFolderWindowIDManager);
    sheet->MyWindowID = MyNewFolderWindowID;
    sheet->MySessionWindowID = MyWindowID;
    connect(sheet, &NewFolderWindow::createRequested, sheet, &ConnectionPairs::createFolder);
    sheet->openOn(this);
}

void SessionWin::remote_NewFolderCreate(const QString &name)
{
    if (refusedName(this, name, tr("The folder was not made.")))
        return;
    mySocket->CreateDirectory(FolderCommandRules::nameInFolderShown(name, myPath, mySocket->CurrentDirectory()));
}

void SessionWin::remote_Rename()
{
    // Without a selected row there is nothing to rename (the menu follows the selection with a delay).
    const QList<int> rows = FileList->selectedRows();
    if (rows.isEmpty())
        return;
    auto *sheet = platform::openWindow<RenameWindow>();
    MyRenameWindowID = AppState::nextWindowId(&AppState::RenameWindowIDManager);
    sheet->MyWindowID = MyRenameWindowID;
    sheet->MySessionWindowID = MyWindowID;
    // The last selected row in list order.
    const ftpkit::FTPListItem &item = FileList->listModel()->item(rows.last());
    sheet->OriginalName = item.Name;
    sheet->foldername->setText(item.Name);
    const bool folder = FolderCommandRules::isDirectoryKind(item.Type());
    sheet->titletext->setText(folder ? tr("Rename this directory:") : tr("Rename this item:"));
    sheet->iconimg->setPixmap(folder ? AppImages::tinyfolder() : AppImages::tinydoc());
    connect(sheet, &RenameWindow::renameRequested, sheet, &ConnectionPairs::renameItem);
    sheet->openOn(this);
}

void SessionWin::renameItem(const QString &from, const QString &to)
{
    if (refusedName(this, to, tr("The item was not renamed."))
        || refusedName(this, from, tr("The item was not renamed.")))
        return;
    QStringList listed;
    for (int row = 0; row < FileList->listModel()->rowCount(); ++row)
        listed.append(FileList->listModel()->item(row).Name);
    if (const QString existing = FolderCommandRules::renameClash(listed, myPath, from, to); !existing.isEmpty()) {
        tellUser(
            tr("The item was not renamed."), tr("An item named \"%1\" already exists in this folder.").arg(existing));
        return;
    }
    const QString folder = mySocket->CurrentDirectory();
    mySocket->Rename(FolderCommandRules::nameInFolderShown(from, myPath, folder),
        FolderCommandRules::nameInFolderShown(to, myPath, folder));
}
