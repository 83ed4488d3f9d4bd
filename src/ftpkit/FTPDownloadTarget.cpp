#include "ftpkit/FTPDownloadTarget.h"

#include "ftpkit/LocalFileError.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ftpkit {

namespace {

constexpr int PartialLetters = 6; // as mkostemp makes them, and as the start's sweep (in the platform) knows them

bool &namedOnly()
{
    static bool named = false;
    return named;
}

int &closeFailure()
{
    static int error = 0;
    return error;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An open file by the name the kernel gives its descriptor: how a file made without a name gets one.
QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

QByteArray randomPartialName()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(FTPDownloadTarget::PartialPrefix);
    for (int i = 0; i < PartialLetters; ++i)
        name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return name;
}

// Closes the descriptor; the errno of a failure there, which is where a network file system reports a write
// it could not make.
int closeReporting(int fd)
{
    const int error = ::close(fd) == 0 ? 0 : errno;
    return closeFailure() != 0 ? closeFailure() : error;
}

} // namespace

FTPDownloadTarget::FTPDownloadTarget(const QString &target, bool privateFile, Replacing replacing)
    : m_target(target)
    , m_private(privateFile)
    , m_replacing(replacing)
{ }

FTPDownloadTarget::~FTPDownloadTarget()
{
    release(false);
}

QThreadPool &FTPDownloadTarget::removals()
{
    static QThreadPool pool;
    return pool;
}

void FTPDownloadTarget::discard()
{
    release(true);
}

void FTPDownloadTarget::release(bool atOnce)
{
    if (m_fd < 0)
        return;
    m_file.close();
    const int fd = std::exchange(m_fd, -1);
    const QByteArray path = std::exchange(m_path, {});
    // The name goes while the lock is still held, so no other start's sweep takes it meanwhile; the last
    // descriptor's close frees the blocks.
    const auto letGo = [fd, path] {
        if (!path.isEmpty())
            ::unlink(path.constData());
        ::close(fd);
    };
    if (atOnce)
        letGo();
    else
        removals().start(letGo);
}

bool FTPDownloadTarget::replacesFile(const QString &target)
{
    const QFileInfo existing(target);
    return existing.exists() && !existing.isSymLink() && !existing.isDir();
}

bool FTPDownloadTarget::open()
{
    // A link in the target's place is never written through, nor replaced: it may lead anywhere.
    if (QFileInfo(m_target).isSymLink()) {
        m_error = QStringLiteral("a link is in its place, and a download never writes through one");
        return false;
    }
    if (QFileInfo(m_target).isDir()) {
        m_error = QStringLiteral("a folder is in the way");
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    int fd = -1;
    if (!namedOnly()) {
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        // A file system or kernel without unnamed files takes the named form.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            m_error = errnoText(errno);
            return false;
        }
        // Without /proc an unnamed file could never be given its name.
        if (fd >= 0 && ::access(descriptorPath(fd).constData(), F_OK) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        QByteArray path = folder + '/' + FTPDownloadTarget::PartialPrefix + QByteArray(PartialLetters, 'X');
        // mkostemp makes the file 0600 from the start.
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) {
            m_error = errnoText(errno);
            return false;
        }
        m_path = path;
    }
    // A fresh file nobody else has open: the lock is always had, and tells a sweep that this download lives.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        m_error = m_file.errorString();
        release(true);
        return false;
    }
    return true;
}

bool FTPDownloadTarget::commit()
{
    if (m_fd < 0) {
        m_error = QStringLiteral("nothing was written");
        return false;
    }
    errno = 0; // what a failed flush leaves is its own reason, never an earlier call's
    if (!m_file.flush()) {
        m_error = localFileError(errno, m_file);
        return false;
    }
    m_file.close(); // the descriptor stays open: it is ours
    struct stat existing
    {
    };
    const bool replaces = ::lstat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = m_private ? S_IRUSR | S_IWUSR
        : replaces                ? existing.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)
                                  : S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
    if (::fchmod(m_fd, mode) != 0) {
        m_error = errnoText(errno);
        return false;
    }
    // A rename replaces the target in one step, and needs a name to rename from, which must be given while a
    // descriptor keeps the unnamed file.
    if (m_path.isEmpty() && m_replacing == Replacing::Allowed) {
        if (const int error = name()) {
            m_error = errnoText(error);
            return false;
        }
    }
    // The file takes the target's place only after its close said all went well. A duplicate keeps the file
    // and its lock (which belongs to the open file, not the descriptor) until it is in place.
    const int kept = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) {
        m_error = errnoText(errno);
        return false;
    }
    if (const int error = closeReporting(std::exchange(m_fd, kept))) {
        m_error = errnoText(error);
        return false;
    }
    if (const int error = place()) {
        m_error = error == EEXIST && m_replacing == Replacing::Refused
            ? QStringLiteral("a file of that name was put there while it came down, and it was left as it is")
            : errnoText(error);
        return false;
    }
    // Nothing was written since the close that would have reported it.
    ::close(std::exchange(m_fd, -1));
    m_path.clear();
    return true;
}

int FTPDownloadTarget::name()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = folder + '/' + randomPartialName();
        if (::linkat(AT_FDCWD, descriptorPath(m_fd).constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_path = path;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int FTPDownloadTarget::place()
{
    const QByteArray target = QFile::encodeName(m_target);
    if (m_replacing == Replacing::Allowed)
        return std::rename(m_path.constData(), target.constData()) == 0 ? 0 : errno;
    // A link never replaces what is there: an unnamed file gets the target's name straight away.
    if (m_path.isEmpty()) {
        return ::linkat(AT_FDCWD, descriptorPath(m_fd).constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW)
                == 0
            ? 0
            : errno;
    }
    if (::renameat2(AT_FDCWD, m_path.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        m_path.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename without replacing (NFS): the link never replaces either, and the hidden
    // name goes after it. Should that fail, the sweep takes the name later; the file stays at the target.
    if (::link(m_path.constData(), target.constData()) != 0)
        return errno;
    ::unlink(m_path.constData());
    return 0;
}

void FTPDownloadTarget::setNamedOnly(bool named)
{
    namedOnly() = named;
}

void FTPDownloadTarget::setCloseFailure(int error)
{
    closeFailure() = error;
}

} // namespace ftpkit
