#include "session/UploadOperation.h"

#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "platform/DragMarker.h"
#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/BackupRules.h"
#include "session/ReplaceQuestion.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <utility>

namespace {

struct Upload
{
    QString localPath;
    QString name; // the local item's own name, which it gets on the server
    bool isFolder = false;
    std::optional<ftpkit::FTPListItem> replaced;
};

} // namespace

UploadOperation::UploadOperation(Session &session, std::optional<QStringList> localPaths)
    : Operation(session)
    , m_paths(std::move(localPaths))
    , m_start(QDateTime::currentDateTime())
{ }

QStringList UploadOperation::droppedPaths(const QList<QUrl> &items)
{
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
    return paths;
}

void UploadOperation::refuse()
{
    // A drop is not thrown away in silence.
    tell(QStringLiteral("Nothing was uploaded."), session().whyNoCommand());
}

void UploadOperation::begin()
{
    if (!session().canRunCommand(this))
        return refuse();
    if (!m_paths) {
        const QPointer<UploadOperation> alive(this);
        QString path;
        {
            const Session::UserQuestion asking(session());
            platform::FileRequest request;
            request.title = QStringLiteral("Upload");
            path = platform::Dialogs::instance().openFile(request);
        }
        if (!alive)
            return;
        if (path.isEmpty())
            return finish(Outcome::stopped());
        m_paths = QStringList { path };
        if (!session().canRunCommand(this))
            return refuse();
    }
    if (m_paths->isEmpty())
        return finish(Outcome::stopped());
    // The question and the backup copies rest on what the server holds now; without either, nothing does.
    if (Settings::confirmsReplacing() || Settings::restoreEnabled()) {
        relisted(QStringLiteral("Nothing was uploaded."),
            [this](const QList<ftpkit::FTPListItem> &listed) { upload(listed); });
        return;
    }
    upload({});
}

void UploadOperation::upload(const QList<ftpkit::FTPListItem> &listed)
{
    // The connection may have gone while the folder was listed: no question is asked for nothing.
    if (!session().canRunCommand(this))
        return refuse();
    const QPointer<UploadOperation> alive(this);
    // Asks about each local item that would replace a listed one.
    const bool confirm = Settings::confirmsReplacing();
    bool replaceAll = false;
    QList<Upload> uploads;
    {
        const Session::UserQuestion asking(session());
        for (const QString &path : std::as_const(*m_paths)) {
            const QFileInfo info(QDir::cleanPath(path));
            Upload upload { info.filePath(), info.fileName(), info.isDir(), std::nullopt };
            if (upload.name.isEmpty())
                continue;
            upload.replaced = BackupRules::replacedItem(listed, upload.name);
            if (upload.replaced && confirm && !replaceAll) {
                const ReplaceQuestion::Answer answer = ReplaceQuestion::ask(
                    upload.name, QStringLiteral("This action cannot be undone unless Restore is currently enabled."));
                if (!alive)
                    return;
                if (answer == ReplaceQuestion::Answer::Cancel)
                    continue;
                replaceAll = answer == ReplaceQuestion::Answer::ReplaceAll;
            }
            uploads.append(upload);
        }
    }
    if (uploads.isEmpty())
        return finish(Outcome::stopped());
    // The answers took their time: the connection may be gone or at other work by now.
    if (!session().canRunCommand(this))
        return refuse();

    BackupQueue queue(BackupBatch::begin(session().path(), m_start));
    for (const Upload &upload : uploads)
        queue.addUpload(upload.localPath, upload.name, upload.isFolder, upload.replaced ? &*upload.replaced : nullptr);
    runBackedUp(queue, QStringLiteral("Some items were not uploaded."));
}
