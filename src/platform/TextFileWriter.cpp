#include "platform/TextFileWriter.h"

#include "platform/FileCodes.h"
#include "platform/LeftoverFiles.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The temporary files' names: the prefix and six letters or digits (LeftoverFiles).
constexpr char TemporaryPrefix[] = ".tq-save-";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a path names, through links: a user who put a link in place of a file means that file.
QString finalPath(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

// Why a new file cannot take the place of what the path names, through links; empty when it names a regular
// file or nothing. A rename over a device, a pipe or a socket would take it out of its folder (as root, a
// settings file linked to /dev/zero would replace /dev/zero), and what is there is nothing this program wrote.
QString refusal(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : errnoText(errno);
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("it is a device");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("it is a pipe");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("it is a socket");
    return QStringLiteral("it is not a regular file");
}

std::function<void()> &beforePlacingHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &onNamedHook()
{
    static std::function<void()> hook;
    return hook;
}

void runOnNamedHook()
{
    if (onNamedHook())
        onNamedHook()();
}

std::atomic<bool> &unnamedFilesAllowed()
{
    static std::atomic<bool> allowed { true };
    return allowed;
}

// The folder's flock, shared by writers making a named copy, exclusive for a sweep. It covers the one instant
// a copy's name is there without the copy's own lock: between mkostemp and the lock that follows it. A folder
// that cannot be locked is written all the same; a sweep there removes nothing (removeLeftovers).
class SharedFolderLock
{
public:
    explicit SharedFolderLock(const QByteArray &folder)
        : m_fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_SH);
    }
    ~SharedFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SharedFolderLock(const SharedFolderLock &) = delete;
    SharedFolderLock &operator=(const SharedFolderLock &) = delete;

private:
    int m_fd;
};

// The temporary file beside the target. Where the file system allows, it has no name until it is whole
// (O_TMPFILE): a write cut short by a kill or a crash then leaves nothing behind. Otherwise, and for the
// instant between naming it and the rename, it is a hidden file of the pattern above that the next start
// removes (removeLeftovers); the lock it holds while its writer lives tells the two apart. So the lock
// covers the whole life of the name: taken before a sweep can see the name, kept until after the rename.
class TemporaryFile
{
public:
    enum class Naming { Late, AtOnce };

    TemporaryFile(const QString &folder, Naming naming)
        : m_folder(QFile::encodeName(folder))
    {
        if (naming == Naming::Late) {
            m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            m_error = m_fd < 0 ? errno : 0;
            // A file without a name that nobody else has open: the lock is always had.
            if (m_fd >= 0)
                ::flock(m_fd, LOCK_EX | LOCK_NB);
            return;
        }
        // The name is there before its lock: until the lock, the folder's keeps sweeps out.
        const SharedFolderLock making(m_folder);
        m_path = m_folder + '/' + TemporaryPrefix + QByteArray(LeftoverFiles::Letters, 'X');
        // mkostemp makes the file 0600 from the start.
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_error = m_fd < 0 ? errno : 0;
        if (m_fd < 0) {
            m_path.clear();
            return;
        }
        runOnNamedHook();
        ::flock(m_fd, LOCK_EX | LOCK_NB);
    }
    ~TemporaryFile()
    {
        // Removed while still locked: a sweep never has it too, nor a later copy that took its name.
        if (!m_path.isEmpty() && !m_placed)
            ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it could not be made.
    int error() const { return m_error; }
    int fd() const { return m_fd; }

    // Every byte, or the reason why not (a full disk shows as a short write, then ENOSPC).
    int write(const QByteArray &bytes)
    {
        const char *next = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, next, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            next += n;
            left -= n;
        }
        return 0;
    }

    // Gives a file made without a name its name beside the target, once it is whole.
    int name()
    {
        if (!m_path.isEmpty())
            return 0;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path = m_folder + '/' + LeftoverFiles::randomName(TemporaryPrefix);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_path = path;
                runOnNamedHook();
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int placeAt(const QByteArray &target)
    {
        if (std::rename(m_path.constData(), target.constData()) != 0)
            return errno;
        m_placed = true;
        return 0;
    }

private:
    QByteArray m_folder;
    QByteArray m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_placed = false;
};

} // namespace

TextFileWriter::TextFileWriter(QString path)
    : m_path(std::move(path))
{ }

void TextFileWriter::writeLine(const QString &value)
{
    m_content += oneLine(value).toUtf8();
    m_content += '\n';
}

void TextFileWriter::writeBytes(const QByteArray &bytes)
{
    m_content += bytes;
}

void TextFileWriter::setCodes(const QString &type, const QString &creator)
{
    m_type = type;
    m_creator = creator;
}

WriteResult TextFileWriter::commit()
{
    const bool hasCodes = !m_type.isEmpty() || !m_creator.isEmpty();
    if (hasCodes && (!FileCodes::isValidCode(m_type) || !FileCodes::isValidCode(m_creator)))
        return WriteResult::failed(QStringLiteral("the file's type and creator codes are not valid"));
    if (m_path.isEmpty())
        return WriteResult::failed(QStringLiteral("no file is named"));
    if (const QString why = refusal(m_path); !why.isEmpty())
        return WriteResult::failed(why);
    const QString target = finalPath(m_path);
    const QString folder = QFileInfo(target).absolutePath();
    std::optional<WriteResult> written;
    if (unnamedFilesAllowed())
        written = commitThrough(target, folder, true);
    if (!written)
        written = commitThrough(target, folder, false);
    return *written;
}

std::optional<WriteResult> TextFileWriter::commitThrough(const QString &target, const QString &folder, bool unnamed)
{
    const bool hasCodes = !m_type.isEmpty() || !m_creator.isEmpty();
    TemporaryFile temp(folder, unnamed ? TemporaryFile::Naming::Late : TemporaryFile::Naming::AtOnce);
    if (!temp.isOpen()) {
        // A file system or kernel without unnamed files.
        if (unnamed && (temp.error() == EOPNOTSUPP || temp.error() == EISDIR || temp.error() == EINVAL))
            return std::nullopt;
        return WriteResult::failed(errnoText(temp.error()));
    }
    // Mode and codes go on the temporary file, so the file is never in place without them.
    if (::fchmod(temp.fd(), S_IRUSR | S_IWUSR) != 0)
        return WriteResult::failed(errnoText(errno));
    // A file system without extended attributes keeps the file without codes.
    if (hasCodes && !FileCodes::setCodes(temp.fd(), m_type, m_creator) && errno != ENOTSUP)
        return WriteResult::failed(errnoText(errno));
    if (const int error = temp.write(m_content))
        return WriteResult::failed(errnoText(error));
    // On disk before it takes the old file's place: a crash then leaves the old file or the new one whole.
    if (::fsync(temp.fd()) != 0)
        return WriteResult::failed(errnoText(errno));
    if (const int error = temp.name()) {
        // No /proc to name it by, or a file system that will not: the named form does without.
        if (error == ENOENT || error == EXDEV || error == EPERM || error == EACCES || error == EOPNOTSUPP)
            return std::nullopt;
        return WriteResult::failed(errnoText(error));
    }
    if (beforePlacingHook())
        beforePlacingHook()();
    // Renamed while still open, so still locked: closed first, the copy would lie named and unlocked for an
    // instant, and another start's sweep could take it. The close follows as the copy goes, unasked: the fsync
    // above reported any failed write of these bytes, so a close has nothing left to write, and the file now
    // in place is whole whatever it says.
    if (const int error = temp.placeAt(QFile::encodeName(target)))
        return WriteResult::failed(errnoText(error));
    // The new file is in place whatever this says; the sync only makes the rename last through a crash.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return WriteResult::written();
}

QString TextFileWriter::oneLine(const QString &value)
{
    QString line = value;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

int TextFileWriter::removeLeftovers(const QString &folder)
{
    return LeftoverFiles::removeUnlocked(folder, TemporaryPrefix);
}

void TextFileWriter::setBeforePlacing(std::function<void()> hook)
{
    beforePlacingHook() = std::move(hook);
}

void TextFileWriter::setOnNamed(std::function<void()> hook)
{
    onNamedHook() = std::move(hook);
}

void TextFileWriter::setUnnamedFiles(bool allowed)
{
    unnamedFilesAllowed() = allowed;
}

} // namespace platform
