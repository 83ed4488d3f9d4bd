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

UploadOperation::UploadOperation(
    Session &session, std::optional<QStringList> localPaths, std::function<QList<ftpkit::FTPListItem>()> listed)
    : Operation(session)
    , m_paths(std::move(localPaths))
    , m_listed(std::move(listed))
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

void UploadOperation::begin()
{
    if (!session().canRunCommand())
        return finish(Outcome::stopped());
    const QPointer<UploadOperation> alive(this);
    if (!m_paths) {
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
    }

    // Asks about each local item that would replace a listed one.
    const bool confirm = Settings::confirmsReplacing();
    bool replaceAll = false;
    QList<Upload> uploads;
    const QList<ftpkit::FTPListItem> listed = m_listed();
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
    // The answers took their time: the connection may be gone by now.
    if (!session().canRunCommand())
        return finish(Outcome::stopped());

    BackupQueue queue(BackupBatch::begin(session().path(), m_start));
    for (const Upload &upload : uploads)
        queue.addUpload(upload.localPath, upload.name, upload.isFolder, upload.replaced ? &*upload.replaced : nullptr);
    runBackedUp(queue, QStringLiteral("Nothing was uploaded."), QStringLiteral("Some items were not uploaded."));
}
