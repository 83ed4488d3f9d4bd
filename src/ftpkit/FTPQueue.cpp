#include "ftpkit/FTPQueue.h"

#include "ftpkit/RemotePath.h"

#include <utility>

namespace ftpkit {

FTPQueue::FTPQueue()
    : m_items(std::make_shared<QList<FTPQueueItem>>())
{ }

int FTPQueue::add(
    FTPQueueItem::Kind kind, const QString &remotePath, const QString &localPath, bool customMode, bool isText)
{
    FTPQueueItem item;
    item.kind = kind;
    item.remotePath = remotePath;
    item.localPath = localPath;
    item.customMode = customMode;
    item.isText = isText;
    item.isDirectory = kind == FTPQueueItem::Kind::DownloadDirectory || kind == FTPQueueItem::Kind::UploadFolder;
    m_items->append(std::move(item));
    return int(m_items->size()) - 1;
}

int FTPQueue::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    return add(FTPQueueItem::Kind::DownloadFile, remotePath, localFile, customMode, isText);
}

int FTPQueue::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    return add(FTPQueueItem::Kind::DownloadDirectory, remotePath, localFolder, customMode, isText);
}

int FTPQueue::DownloadLink(const QString &remotePath, const QString &localPath, bool customMode, bool isText)
{
    const int index = DownloadDirectory(remotePath, localPath, customMode, isText);
    (*m_items)[index].fileWhenNoFolder = true;
    return index;
}

int FTPQueue::UploadFile(
    const QString &localFile, const QString &remoteFolder, const QString &name, bool customMode, bool isText)
{
    return add(FTPQueueItem::Kind::UploadFile, joinRemote(remoteFolder, name), localFile, customMode, isText);
}

int FTPQueue::UploadFolder(
    const QString &localFolder, const QString &remoteFolder, const QString &name, bool customMode, bool isText)
{
    return add(FTPQueueItem::Kind::UploadFolder, joinRemote(remoteFolder, name), localFolder, customMode, isText);
}

int FTPQueue::Delete(const QString &remotePath, bool isDirectory)
{
    const int index = add(FTPQueueItem::Kind::Delete, remotePath, QString(), false, false);
    (*m_items)[index].isDirectory = isDirectory;
    return index;
}

void FTPQueue::setDependsOnPrevious(int index, bool depends)
{
    if (index > 0 && index < Count())
        (*m_items)[index].dependsOnPrevious = depends;
}

void FTPQueue::setAllFiles(int index, bool allFiles)
{
    if (index >= 0 && index < Count())
        (*m_items)[index].allFiles = allFiles;
}

void FTPQueue::setPrivateCopy(int index, bool privateCopy)
{
    if (index >= 0 && index < Count())
        (*m_items)[index].privateCopy = privateCopy;
}

void FTPQueue::setAskBeforeReplacing(int index, bool ask)
{
    if (index >= 0 && index < Count())
        (*m_items)[index].askBeforeReplacing = ask;
}

void FTPQueue::setReplacing(int index, Replacing replacing)
{
    if (index >= 0 && index < Count())
        (*m_items)[index].replacing = replacing;
}

void FTPQueue::setCommit(int index, std::function<QString()> commit)
{
    if (index >= 0 && index < Count())
        (*m_items)[index].commit = std::move(commit);
}

int FTPQueue::Count() const
{
    return int(m_items->size());
}

const FTPQueueItem &FTPQueue::Item(int index) const
{
    return m_items->at(index);
}

FTPQueueItem &FTPQueue::item(int index)
{
    return (*m_items)[index];
}

void FTPQueue::resetResults()
{
    for (FTPQueueItem &item : *m_items) {
        item.result = FTPQueueItem::Result::Pending;
        item.failure.clear();
    }
}

} // namespace ftpkit
