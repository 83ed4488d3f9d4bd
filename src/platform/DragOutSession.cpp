#include "platform/DragOutSession.h"

#include "platform/DragMarker.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

class RealFileSystem : public DragOutFileSystem
{
public:
    Entry entry(const QString &path) const override
    {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        Entry entry;
        entry.exists = true;
        entry.regularFile = S_ISREG(info.st_mode);
        entry.size = info.st_size;
        entry.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
        entry.owner = info.st_uid;
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
        return entry;
    }

    bool isFolder(const QString &path) const override
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool remove(const QString &path, const Entry &expected) override
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || slash == path.size() - 1)
            return false;
        const QByteArray folder = QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash));
        const QByteArray name = QFile::encodeName(path.mid(slash + 1));
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return false;
        // Looked at and removed through the same folder handle, so a folder swapped in meanwhile
        // cannot redirect the removal; a different file at the name is left alone.
        struct stat info
        {
        };
        const bool same = ::fstatat(dir, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && quint64(info.st_dev) == expected.device && quint64(info.st_ino) == expected.inode;
        const bool removed = same && ::unlinkat(dir, name.constData(), 0) == 0;
        ::close(dir);
        return removed;
    }

    uint user() const override { return ::geteuid(); }
};

// An absolute path as the file system means it: no ".", "..", empty component, trailing "/" or NUL.
std::optional<QString> cleanAbsolute(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)) || QDir::cleanPath(path) != path)
        return std::nullopt;
    return path;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

DragOutFileSystem &DragOutFileSystem::real()
{
    static RealFileSystem fileSystem;
    return fileSystem;
}

DragOutSession::DragOutSession(DragOutFileSystem &fileSystem, Clock clock, QString hostName)
    : m_fileSystem(fileSystem)
    , m_clock(std::move(clock))
    , m_hostName(std::move(hostName))
{ }

void DragOutSession::begin()
{
    m_open = true;
    m_beganNs = m_clock();
    m_deadlineNs.reset();
    m_answer = Answer::None;
    m_folder.clear();
    m_markerCopy.clear();
}

void DragOutSession::dropped(bool taken, qint64 waitMs)
{
    if (!m_open)
        return;
    if (!taken) {
        close();
        return;
    }
    m_deadlineNs = m_clock() + waitMs * 1000000;
}

void DragOutSession::close()
{
    m_open = false;
}

bool DragOutSession::isOpen() const
{
    return m_open && (!m_deadlineNs || m_clock() <= *m_deadlineNs);
}

bool DragOutSession::take(Answer answer, const std::optional<QString> &folder)
{
    if (!isOpen() || !folder || !m_fileSystem.isFolder(*folder))
        return false;
    m_answer = answer;
    m_folder = *folder;
    m_open = false;
    return true;
}

bool DragOutSession::answerDirectSave(const QByteArray &uri)
{
    return take(Answer::DirectSave, folderOfDirectSave(uri, m_hostName));
}

bool DragOutSession::answerDropExtract(const QString &folderPathOrUrl)
{
    return take(Answer::DropExtract, folderOfDropExtract(folderPathOrUrl));
}

bool DragOutSession::answerMarkerCopy(const QString &path)
{
    const std::optional<QString> file = cleanAbsolute(path);
    if (!file || !file->endsWith(QLatin1Char('/') + DragMarker::fileName())
        || !isMarkerCopy(m_fileSystem.entry(*file), m_beganNs, m_fileSystem.user()))
        return false;
    if (!take(Answer::MarkerCopy, parentOf(*file)))
        return false;
    m_markerCopy = *file;
    return true;
}

bool DragOutSession::deleteMarkerCopy(const QString &path)
{
    if (m_markerCopy.isEmpty() || QDir::cleanPath(path) != m_markerCopy)
        return false;
    const DragOutFileSystem::Entry entry = m_fileSystem.entry(m_markerCopy);
    return isMarkerCopy(entry, m_beganNs, m_fileSystem.user()) && m_fileSystem.remove(m_markerCopy, entry);
}

std::optional<QString> DragOutSession::folderOfDirectSave(const QByteArray &uri, const QString &hostName)
{
    QByteArray text = uri;
    while (text.endsWith('\0'))
        text.chop(1);
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
        && host.compare(hostName, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // File names are bytes: decode the escapes to bytes first, then as the file system names them.
    const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    const std::optional<QString> file = cleanAbsolute(path);
    if (!file || *file == QLatin1String("/"))
        return std::nullopt;
    return parentOf(*file);
}

std::optional<QString> DragOutSession::folderOfDropExtract(const QString &pathOrUrl)
{
    QString path = pathOrUrl;
    if (!path.startsWith(QLatin1Char('/'))) {
        const QUrl url(pathOrUrl);
        if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment()
            || (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
            return std::nullopt;
        path = url.path(QUrl::FullyDecoded);
    }
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return cleanAbsolute(path);
}

bool DragOutSession::isMarkerCopy(const DragOutFileSystem::Entry &entry, qint64 dragBeganNs, uint user)
{
    return entry.exists && entry.regularFile && entry.size == 0 && entry.owner == user
        && entry.changedNs >= dragBeganNs;
}

DragOutSession::Clock DragOutSession::coarseClock()
{
    // The kernel stamps status changes from its coarse clock: reading the same clock keeps a copy made
    // right after the drag began from looking older than the drag.
    return [] {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
}

QString DragOutSession::localHostName()
{
    return QSysInfo::machineHostName();
}

} // namespace platform
