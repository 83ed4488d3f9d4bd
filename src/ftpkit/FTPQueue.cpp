#include "ftpkit/FTPQueue.h"

#include "ftpkit/RemotePath.h"

namespace ftpkit {

FTPQueue::FTPQueue()
    : m_items(std::make_shared<QList<FTPQueueItem>>())
{ }

int FTPQueue::append(FTPQueueItem item)
{
    m_items->append(std::move(item));
    return int(m_items->size()) - 1;
}

int FTPQueue::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    FTPQueueItem item;
    item.kind = FTPQueueItem::Kind::DownloadFile;
    item.remotePath = remotePath;
    item.localPath = localFile;
    item.customMode = customMode;
    item.isText = isText;
    return append(std::move(item));
}

int FTPQueue::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    FTPQueueItem item;
    item.kind = FTPQueueItem::Kind::DownloadDirectory;
    item.remotePath = remotePath;
    item.localPath = localFolder;
    item.customMode = customMode;
    item.isText = isText;
    item.isDirectory = true;
    return append(std::move(item));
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
    FTPQueueItem item;
    item.kind = FTPQueueItem::Kind::UploadFile;
    item.remotePath = joinRemote(remoteFolder, name);
    item.localPath = localFile;
    item.customMode = customMode;
    item.isText = isText;
    return append(std::move(item));
}

int FTPQueue::UploadFolder(
    const QString &localFolder, const QString &remoteFolder, const QString &name, bool customMode, bool isText)
{
    FTPQueueItem item;
    item.kind = FTPQueueItem::Kind::UploadFolder;
    item.remotePath = joinRemote(remoteFolder, name);
    item.localPath = localFolder;
    item.customMode = customMode;
    item.isText = isText;
    item.isDirectory = true;
    return append(std::move(item));
}

int FTPQueue::Delete(const QString &remotePath, bool isDirectory)
{
    FTPQueueItem item;
    item.kind = FTPQueueItem::Kind::Delete;
    item.remotePath = remotePath;
    item.isDirectory = isDirectory;
    return append(std::move(item));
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
