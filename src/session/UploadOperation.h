#pragma once

#include "ftpkit/FTPListItem.h"
#include "session/Operation.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// Puts local files and folders into the session's listed folder. An item whose name matches a listed one
// (letter case aside) replaces it only after the replace question (unless switched off), with its backup
// copy first when restore is on, and its record. "Replace All" answers for the rest of the items.
class UploadOperation : public Operation
{
    Q_OBJECT
public:
    // The local paths in order, or, with none given, one file chosen in an open dialog first; listed gives
    // the rows of the folder shown, which an item of the same name replaces.
    UploadOperation(
        Session &session, std::optional<QStringList> localPaths, std::function<QList<ftpkit::FTPListItem>()> listed);

    // The local paths of the files and folders dropped, in drop order; the drag marker and anything that is
    // not a local file are left out.
    static QStringList droppedPaths(const QList<QUrl> &items);

protected:
    void begin() override;

private:
    std::optional<QStringList> m_paths;
    std::function<QList<ftpkit::FTPListItem>()> m_listed;
    // The backups' times count from the command, not from the end of its questions.
    QDateTime m_start;
};
