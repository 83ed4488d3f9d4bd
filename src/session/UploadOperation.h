#pragma once

#include "ftpkit/FTPListItem.h"
#include "session/Operation.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <optional>

// Puts local files and folders into the session's listed folder. An item whose name matches one the server
// holds there (letter case aside) replaces it only after the replace question (unless switched off), with its
// backup copy first when restore is on, and its record. "Replace All" answers for the rest of the items. What
// is asked about and copied is what a listing made for the command shows, not the window's last one: another
// client may have put an item there since. An upload that cannot run now says why.
class UploadOperation : public Operation
{
    Q_OBJECT
public:
    // The local paths in order (a drop), or, with none given, one file chosen in an open dialog first.
    UploadOperation(Session &session, std::optional<QStringList> localPaths);

    // The local paths of the files and folders dropped, in drop order; the drag marker and anything that is
    // not a local file are left out.
    static QStringList droppedPaths(const QList<QUrl> &items);

protected:
    void begin() override;

private:
    // Asks about the items that would replace one of listed, then runs the queue.
    void upload(const QList<ftpkit::FTPListItem> &listed);
    // Nothing goes up: the session cannot take a command now.
    void refuse();

    std::optional<QStringList> m_paths;
    // The backups' times count from the command, not from the end of its questions.
    QDateTime m_start;
};
