#pragma once

#include "ftpkit/FTPListItem.h"
#include "ftpkit/FTPQueue.h"
#include "session/Operation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Downloads listed items of a remote folder in one queue: by the Download command, by Save As, or by the
// drag of a row to a file manager's folder. A name from the server that cannot be a local name is never
// made one; the user learns which were left out. While "Confirm before replacing file(s)" is on, a local
// file is replaced only after the replace question: an item's own file before anything runs (Cancel leaves
// that item out), a file inside a folder download when its turn comes (Cancel stops the operation there);
// "Replace All" answers for the rest of the operation. Save As asks its own questions about the items' own
// files. A file put at a target after its question was settled (or, where none was asked, after the
// operation began) is never replaced while the confirmation is on: that download fails and says why.
class DownloadOperation : public Operation
{
    Q_OBJECT
public:
    using TargetOf = std::function<QString(const ftpkit::FTPListItem &)>;

    // Each item to the local target targetOf gives (none: left out). A session that cannot take a command now
    // downloads nothing and says so.
    DownloadOperation(
        Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, TargetOf targetOf);
    // Save As to a path the user chose: one item to that path, several each under its own name in its
    // folder, after one question naming those whose local files would be replaced.
    DownloadOperation(
        Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, const QString &saveAsPath);

protected:
    void begin() override;

private:
    void tellNothingDownloaded();
    // One question naming the items whose local files a download would replace: true to go on with m_items,
    // from which Skip has taken those; false to download nothing.
    bool askToReplace(const QList<ftpkit::FTPListItem> &existing, const QString &folder);
    void download();
    // The replace question for each item whose own local file a download would replace; false when the
    // operation went while the user answered.
    bool askAboutLocalFiles();
    // The socket waits with a file of a folder download that would replace localFile.
    void localFileExists(const QString &localFile);
    // localFile as the question names it: from the folder downloaded, whose name it begins with.
    QString shownInFolder(const QString &localFile) const;
    // Whether the item's download may replace a local file it finds at its target when it ends.
    ftpkit::Replacing replacingFor(const ftpkit::FTPListItem &item) const;

    QString m_folder;
    QList<ftpkit::FTPListItem> m_items;
    TargetOf m_targetOf;
    QString m_saveAsPath;
    bool m_confirm = false;
    bool m_replaceAll = false;
    QSet<QString> m_agreed; // the items whose local files the user agreed to have replaced
    bool m_watchingFolders = false;
    QStringList m_folderTargets; // the local targets of the folders (and links) queued
};
