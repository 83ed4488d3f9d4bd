// The session window's navigation and folder commands: refresh, go to root, go back, new folder, rename.
// Each ends in one request on the window's socket; its outcome comes back as a socket event.

#include "controller/AppState.h"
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

bool SessionWin::refusedName(const QString &name, const QString &what)
{
    const QString problem = FolderCommandRules::nameProblem(name);
    if (problem.isEmpty())
        return false;
    tellUser(what, problem);
    return true;
}

void SessionWin::listFolderShown()
{
    m_session->socket()->ListFiles(m_session->path(), false);
}

void SessionWin::remote_RefreshList()
{
    if (!refusedNow(tr("The folder was not listed.")))
        listFolderShown();
}

void SessionWin::remote_GoRoot()
{
    if (!refusedNow(tr("The folder was not listed.")))
        m_session->socket()->ListFiles(QStringLiteral("/"), false);
}

void SessionWin::remote_GoBack()
{
    if (!refusedNow(tr("The folder was not listed.")))
        m_session->socket()->ListFiles(ftpkit::ParentDirectory(m_session->path(), QStringLiteral("/")), false);
}

void SessionWin::remote_NewFolder()
{
    auto *sheet = platform::openWindow<NewFolderWindow>();
    sheet->MyWindowID = AppState::nextWindowId(&AppState::NewFolderWindowIDManager);
    // The sheet answers this session: it goes with it, so no answer finds another.
    connect(sheet, &NewFolderWindow::createRequested, this, &SessionWin::remote_NewFolderCreate);
    sheet->openOn(this);
}

void SessionWin::remote_NewFolderCreate(const QString &name)
{
    if (refusedName(name, tr("The folder was not made.")) || refusedNow(tr("The folder was not made.")))
        return;
    m_session->socket()->CreateDirectory(
        FolderCommandRules::nameInFolderShown(name, m_session->path(), m_session->socket()->CurrentDirectory()));
}

void SessionWin::remote_Rename()
{
    // Without a selected row there is nothing to rename (the menu follows the selection with a delay).
    const QList<int> rows = FileList->selectedRows();
    if (rows.isEmpty())
        return;
    auto *sheet = platform::openWindow<RenameWindow>();
    sheet->MyWindowID = AppState::nextWindowId(&AppState::RenameWindowIDManager);
    // The last selected row in list order.
    const ftpkit::FTPListItem &item = FileList->listModel()->item(rows.last());
    sheet->OriginalName = item.Name;
    sheet->foldername->setText(item.Name);
    const bool folder = FolderCommandRules::isDirectoryKind(item.Type());
    sheet->titletext->setText(folder ? tr("Rename this directory:") : tr("Rename this item:"));
    sheet->iconimg->setPixmap(folder ? AppImages::tinyfolder() : AppImages::tinydoc());
    connect(sheet, &RenameWindow::renameRequested, this, &SessionWin::renameItem);
    sheet->openOn(this);
}

void SessionWin::renameItem(const QString &from, const QString &to)
{
    if (refusedName(to, tr("The item was not renamed.")) || refusedName(from, tr("The item was not renamed.")))
        return;
    // Many servers let RNTO replace an item without a word: the clash check rests on what the folder holds now,
    // listed anew (another client may have put the name there since the window listed it).
    m_session->relistFolderShown(this, [this, from, to](const Session::Relisting &relisted) {
        if (!relisted.listing) {
            if (!relisted.problem.isEmpty())
                tellUser(tr("The item was not renamed."), relisted.problem);
            return;
        }
        QStringList listed;
        for (const ftpkit::FTPListItem &item : relisted.listing->items())
            listed.append(item.Name);
        if (const QString existing = FolderCommandRules::renameClash(listed, m_session->path(), from, to);
            !existing.isEmpty()) {
            tellUser(tr("The item was not renamed."),
                tr("An item named \"%1\" already exists in this folder.").arg(existing));
            return;
        }
        if (!m_session->canRunCommand()) {
            tellUser(tr("The item was not renamed."), m_session->whyNoCommand());
            return;
        }
        const QString folder = m_session->socket()->CurrentDirectory();
        m_session->socket()->Rename(FolderCommandRules::nameInFolderShown(from, m_session->path(), folder),
            FolderCommandRules::nameInFolderShown(to, m_session->path(), folder));
    });
}
