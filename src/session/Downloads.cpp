// The session window's downloads: the Download command, Save As, and the drag of a row to a file
// manager's folder. Each builds one queue of the listed items and hands it to the window's socket.

#include "controller/Settings.h"
#include "ftpkit/FTPQueue.h"
#include "ftpkit/RemotePath.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/DragMarker.h"
#include "platform/DragOut.h"
#include "platform/Folders.h"
#include "platform/ShownName.h"
#include "platform/Timer.h"
#include "session/DownloadRules.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// The names as a message's text shows them: a few, each within a line or two.
constexpr qsizetype ShownNames = 3;

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names.first(std::min(names.size(), ShownNames)))
        quoted.append(QLatin1Char('"') + platform::shownName(name, platform::MessageNameLength) + QLatin1Char('"'));
    if (names.size() > ShownNames)
        quoted.append(QStringLiteral("and %1 more").arg(names.size() - ShownNames));
    return quoted.join(QStringLiteral(", "));
}

// Every name whole, one a line, when the message's text gives any of them shortened or leaves one out.
QString wholeNames(const QStringList &names)
{
    QStringList shown;
    bool shortened = false;
    for (const QString &name : names) {
        shown.append(platform::shownName(name));
        shortened = shortened || shown.last().size() > platform::MessageNameLength;
    }
    return shortened || names.size() > ShownNames ? shown.join(QLatin1Char('\n')) : QString();
}

DownloadRules::Places standardPlaces()
{
    return { platform::Folders::downloads(), platform::Folders::desktop(), platform::Folders::documents() };
}

} // namespace

QList<ftpkit::FTPListItem> SessionWin::selectedItems() const
{
    QList<ftpkit::FTPListItem> items;
    for (int row : FileList->selectedRows())
        items.append(FileList->listModel()->item(row));
    return items;
}

void SessionWin::downloadInto(const QString &folder, const QList<ftpkit::FTPListItem> &items,
    const std::function<QString(const ftpkit::FTPListItem &)> &targetOf)
{
    ftpkit::FTPQueue queue;
    QStringList refused;
    QStringList queued;
    for (const ftpkit::FTPListItem &item : items) {
        const QString target = targetOf(item);
        if (target.isEmpty()) {
            refused.append(item.Name);
            continue;
        }
        queued.append(item.Name);
        // Anything that is not a file comes down as a folder, as the file manager would copy it; a link whose
        // target turns out not to be a folder, as a file.
        const QString path = ftpkit::joinRemote(folder, item.Name);
        if (item.IsFile())
            queue.DownloadFile(path, target, false, false);
        else if (item.IsLink())
            queue.DownloadLink(path, target, false, false);
        else
            queue.DownloadDirectory(path, target, false, false);
    }
    if (!queue.IsEmpty()) {
        performReported(queue, tr("Some items were not downloaded."),
            [queue, queued] { return DownloadRules::failures(queued, queue); });
    }
    if (refused.isEmpty())
        return;
    // A name from the server that cannot be a local name is never made one; the user learns which.
    tellUser(tr("Not downloaded: %1").arg(quotedNames(refused)), tr("These names cannot be used for local files."),
        wholeNames(refused));
}

void SessionWin::tellNothingDownloaded()
{
    tellUser(tr("Nothing was downloaded."), tr("The connection was closed or busy with another task."));
}

void SessionWin::remote_Download()
{
    const QString folder
        = DownloadRules::downloadFolder(Settings::value(&StoredSettings::prefs_DownloadFolder), standardPlaces());
    if (folder.isEmpty())
        return;
    const QList<ftpkit::FTPListItem> items = selectedItems();
    if (Settings::showsDownloadInFinder())
        platform::Desktop::showFolder(folder);
    downloadInto(FileList->listModel()->folder(), items,
        [&](const ftpkit::FTPListItem &item) { return DownloadRules::localTarget(folder, item.Name); });
}

void SessionWin::remote_DownloadSaveAs(const QString &path)
{
    downloadSaveAs(FileList->listModel()->folder(), selectedItems(), path);
}

void SessionWin::downloadSaveAs(const QString &folder, const QList<ftpkit::FTPListItem> &items, const QString &path)
{
    if (items.isEmpty())
        return;
    // The dialog before this may have waited long: the connection may be gone or at other work by now.
    if (!canRunCommand()) {
        tellNothingDownloaded();
        return;
    }
    const bool several = items.size() > 1;
    const auto targetOf
        = [&](const ftpkit::FTPListItem &item) { return DownloadRules::saveAsTarget(path, item.Name, several); };
    QList<ftpkit::FTPListItem> wanted = items;
    if (several) {
        // The save dialog asked only about the name it was given; the rows' own names may be the user's files.
        QList<ftpkit::FTPListItem> existing;
        for (const ftpkit::FTPListItem &item : items) {
            const QString target = targetOf(item);
            const QFileInfo local(target);
            if (!target.isEmpty() && target != QDir::cleanPath(path) && (local.exists() || local.isSymLink()))
                existing.append(item);
        }
        if (!existing.isEmpty()) {
            const QPointer<SessionWin> self(this);
            if (!askToReplace(existing, QFileInfo(QDir::cleanPath(path)).path(), wanted))
                return;
            if (!self)
                return;
            if (!canRunCommand()) {
                tellNothingDownloaded();
                return;
            }
        }
    }
    downloadInto(folder, wanted, targetOf);
}

bool SessionWin::askToReplace(
    const QList<ftpkit::FTPListItem> &existing, const QString &folder, QList<ftpkit::FTPListItem> &items)
{
    QStringList names;
    for (const ftpkit::FTPListItem &item : existing)
        names.append(item.Name);
    platform::MessageButton answer;
    {
        const UserQuestion question(*this);
        platform::MessageBox box;
        box.message = tr("Items of these names already exist in \u201c%1\u201d. Do you want to replace them?")
                          .arg(QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName());
        box.explanation = quotedNames(names);
        box.actionButton = tr("Replace");
        box.cancelButton = tr("Cancel");
        box.alternateButton = tr("Skip");
        box.parent = this;
        answer = platform::Dialogs::instance().showMessage(box);
    }
    switch (answer) {
    case platform::MessageButton::Action:
        return true;
    case platform::MessageButton::Alternate:
        items.removeIf([&](const ftpkit::FTPListItem &item) { return names.contains(item.Name); });
        return !items.isEmpty();
    case platform::MessageButton::Cancel:
        break;
    }
    return false;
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
        const UserQuestion question(*this);
        platform::FileRequest request;
        request.title = tr("Save Item As");
        request.folder = platform::Folders::documents();
        request.suggestedName = saveAsSuggestedName();
        request.parent = this;
        path = platform::Dialogs::instance().saveFile(request);
    }
    if (self && !path.isEmpty())
        downloadSaveAs(folder, items, path);
}

bool SessionWin::FileList_CellClick(int row, int, int, int)
{
    // Only a session that can download now starts a drag: a drop it could not serve would do nothing.
    if (row < 0 || row >= FileList->listModel()->rowCount() || !canRunCommand())
        return false;
    // A drag still waiting for its answer ends without one: this drag's row is the one that counts.
    m_draggedItem = FileList->listModel()->item(row);
    m_draggedFolder = FileList->listModel()->folder();
    m_dragWait.emplace(*this);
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
    if (!canRunCommand()) {
        tellNothingDownloaded();
        return;
    }
    downloadInto(m_draggedFolder, { *item },
        [&](const ftpkit::FTPListItem &dropped) { return DownloadRules::localTarget(folder, dropped.Name); });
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
