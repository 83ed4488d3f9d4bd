#include "session/UploadCommand.h"

#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "platform/DragMarker.h"
#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <optional>

namespace UploadCommand {

namespace {

struct Upload
{
    QString localPath;
    QString name; // the local item's own name, which it gets on the server
    bool isFolder = false;
    std::optional<ftpkit::FTPListItem> replaced;
};

// The listed item a local name replaces: the last row whose name equals it, letter case aside.
std::optional<ftpkit::FTPListItem> listedItem(const SessionWin &session, const QString &name)
{
    const FileListModel *rows = session.FileList->listModel();
    std::optional<ftpkit::FTPListItem> match;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->item(row).Name.compare(name, Qt::CaseInsensitive) == 0)
            match = rows->item(row);
    }
    return match;
}

enum class Answer { Replace, ReplaceAll, Cancel };

Answer askToReplace(const QString &name)
{
    platform::MessageBox box;
    box.message = name + QStringLiteral(" already exists at this location. Are you sure you want to replace it?");
    box.explanation = QStringLiteral("This action cannot be undone unless Restore is currently enabled.");
    box.actionButton = QStringLiteral("Replace");
    box.cancelButton = QStringLiteral("Cancel");
    box.alternateButton = QStringLiteral("Replace All");
    switch (platform::Dialogs::instance().showMessage(box)) {
    case platform::MessageButton::Action:
        return Answer::Replace;
    case platform::MessageButton::Alternate:
        return Answer::ReplaceAll;
    case platform::MessageButton::Cancel:
        break;
    }
    return Answer::Cancel;
}

// Asks about each local item that would replace a listed one, then, if the session can still take it,
// makes the batch folder, writes the records and starts the queue.
void upload(SessionWin &session, const QStringList &localPaths, const QDateTime &start)
{
    const bool confirm = Settings::confirmsReplacing();
    bool replaceAll = false;
    QList<Upload> uploads;
    const QPointer<SessionWin> alive(&session);
    {
        const SessionWin::UserQuestion asking(session);
        for (const QString &path : localPaths) {
            const QFileInfo info(QDir::cleanPath(path));
            Upload upload { info.filePath(), info.fileName(), info.isDir(), std::nullopt };
            if (upload.name.isEmpty())
                continue;
            upload.replaced = listedItem(session, upload.name);
            if (upload.replaced && confirm && !replaceAll) {
                const Answer answer = askToReplace(upload.name);
                if (answer == Answer::Cancel)
                    continue;
                replaceAll = answer == Answer::ReplaceAll;
            }
            uploads.append(upload);
        }
    }
    // The answers took their time: the window may be closed or the connection gone by now.
    if (!alive || !session.canRunCommand())
        return;

    BackupQueue queue(BackupBatch::begin(session.myPath, start));
    for (const Upload &upload : uploads)
        queue.addUpload(upload.localPath, upload.name, upload.isFolder, upload.replaced ? &*upload.replaced : nullptr);
    session.write_Add1_BackupsDefinition(queue.records());
    session.performQueue(queue, QStringLiteral("Some items were not replaced."));
}

} // namespace

void drop(SessionWin &session, const QList<QUrl> &items)
{
    if (!session.canRunCommand())
        return;
    const QDateTime start = QDateTime::currentDateTime();
    QStringList paths;
    for (const QUrl &item : items) {
        if (!item.isLocalFile())
            continue;
        const QString path = item.toLocalFile();
        // The marker a row drag carries: dropped back on a list, it is no file of the user's.
        if (path.isEmpty() || platform::DragMarker::isMarker(path))
            continue;
        paths.append(path);
    }
    upload(session, paths, start);
}

void choose(SessionWin &session)
{
    if (!session.canRunCommand())
        return;
    const QDateTime start = QDateTime::currentDateTime();
    QString path;
    const QPointer<SessionWin> alive(&session);
    {
        const SessionWin::UserQuestion asking(session);
        platform::FileRequest request;
        request.title = QStringLiteral("Upload");
        path = platform::Dialogs::instance().openFile(request);
    }
    if (!alive || path.isEmpty())
        return;
    upload(session, { path }, start);
}

} // namespace UploadCommand
