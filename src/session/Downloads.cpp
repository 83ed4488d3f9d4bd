// The session window's downloads: the Download command, Save As, and the drag of a row to a file
// manager's folder. Each starts one DownloadOperation on the listed items.

#include "controller/Settings.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/DragMarker.h"
#include "platform/DragOut.h"
#include "platform/Folders.h"
#include "platform/Timer.h"
#include "session/DownloadOperation.h"
#include "session/DownloadRules.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"

#include <QPointer>
#include <utility>

namespace {

DownloadRules::Places standardPlaces()
{
    return { platform::Folders::downloads(), platform::Folders::desktop(), platform::Folders::documents() };
}

} // namespace

void SessionWin::remote_Download()
{
    const QString folder
        = DownloadRules::downloadFolder(Settings::value(&StoredSettings::prefs_DownloadFolder), standardPlaces());
    if (folder.isEmpty())
        return;
    const QList<ftpkit::FTPListItem> items = selectedItems();
    if (Settings::showsDownloadInFinder())
        platform::Desktop::showFolder(folder);
    startOperation(new DownloadOperation(*m_session, FileList->listModel()->folder(), items,
        [folder](const ftpkit::FTPListItem &item) { return DownloadRules::localTarget(folder, item.Name); }));
}

void SessionWin::remote_DownloadSaveAs(const QString &path)
{
    startOperation(new DownloadOperation(*m_session, FileList->listModel()->folder(), selectedItems(), path));
}

QString SessionWin::saveAsSuggestedName() const
{
    const QList<int> rows = FileList->selectedRows();
    if (rows.isEmpty())
        return QString();
    return DownloadRules::saveAsSuggestedName(FileList->listModel()->item(rows.last()).Name);
}

void SessionWin::saveAsWithDialog()
{
    // The rows are taken before the dialog: whatever is listed meanwhile, these are the ones asked about.
    const QString folder = FileList->listModel()->folder();
    const QList<ftpkit::FTPListItem> items = selectedItems();
    const QPointer<SessionWin> self(this);
    QString path;
    {
        const Session::UserQuestion question(*m_session);
        platform::FileRequest request;
        request.title = tr("Save Item As");
        request.folder = platform::Folders::documents();
        request.suggestedName = saveAsSuggestedName();
        request.parent = this;
        path = platform::Dialogs::instance().saveFile(request);
    }
    if (self && !path.isEmpty())
        startOperation(new DownloadOperation(*m_session, folder, items, path));
}

bool SessionWin::FileList_CellClick(int row, int, int, int)
{
    // Only a session that can download now starts a drag: a drop it could not serve would do nothing.
    if (row < 0 || row >= FileList->listModel()->rowCount() || !m_session->canRunCommand())
        return false;
    // A drag still waiting for its answer ends without one: this drag's row is the one that counts.
    m_draggedItem = FileList->listModel()->item(row);
    m_draggedFolder = FileList->listModel()->folder();
    m_dragWait.emplace(*m_session);
    rowDrag->start(FileList);
    return false;
}

void SessionWin::rowDropped(const QString &folder)
{
    m_dragWait.reset();
    const std::optional<ftpkit::FTPListItem> item = std::exchange(m_draggedItem, std::nullopt);
    if (folder.isEmpty() || !item)
        return;
    PathFile = folder + QLatin1Char('/') + platform::DragMarker::fileName();
    delete_temp->setMode(platform::Timer::Multiple);
    startOperation(new DownloadOperation(*m_session, m_draggedFolder, { *item },
        [folder](const ftpkit::FTPListItem &dropped) { return DownloadRules::localTarget(folder, dropped.Name); }));
}

void SessionWin::delete_temp_Action()
{
    delete_temp_file();
    delete_temp->setMode(platform::Timer::Off);
}

void SessionWin::delete_temp_file()
{
    // Only the copy the drop made: a user's own file of the marker's name stays.
    if (!PathFile.isEmpty())
        rowDrag->deleteMarkerCopy(PathFile);
}
