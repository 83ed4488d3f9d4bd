#include "platform/SmallFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

SmallFile failed(SmallFile::Status status, const QString &why)
{
    SmallFile file;
    file.status = status;
    file.why = why;
    return file;
}

SmallFile fromErrno(int error)
{
    // A file below something that is not a folder is not there either.
    if (error == ENOENT || error == ENOTDIR)
        return failed(SmallFile::Status::Missing, QString());
    return failed(SmallFile::Status::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
}

SmallFile notRegular()
{
    return failed(SmallFile::Status::Refused, QStringLiteral("it is not a regular file"));
}

SmallFile tooLarge(qint64 limit)
{
    return failed(SmallFile::Status::Refused, QStringLiteral("it is larger than %1 bytes").arg(limit));
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

} // namespace

QString SmallFile::problem(const QString &path) const
{
    const QString text = QStringLiteral("The file \u201c%1\u201d was not read").arg(path);
    return why.isEmpty() ? text + QLatin1Char('.') : QStringLiteral("%1: %2.").arg(text, why);
}

SmallFile SmallFile::read(const QString &path, qint64 limit)
{
    return readUpTo(path, limit, false);
}

SmallFile SmallFile::readHead(const QString &path, qint64 limit)
{
    return readUpTo(path, limit, true);
}

SmallFile SmallFile::readUpTo(const QString &path, qint64 limit, bool head)
{
    if (path.isEmpty())
        return failed(Status::Missing, QString());
    const QByteArray name = QFile::encodeName(path);
    // A device is not even opened: opening one may do something.
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        return fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    // Non-blocking, and the opened file is what is checked: a pipe put in its place meanwhile never blocks.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0)
        return fromErrno(errno);
    if (::fstat(file.fd, &info) != 0)
        return fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    if (info.st_size > limit && !head)
        return tooLarge(limit);

    SmallFile result;
    result.status = Status::Read;
    // One byte more than the bound tells a file that grew since it was looked at.
    result.bytes.resize(qsizetype(std::min<qint64>(info.st_size, limit) + 1));
    qsizetype filled = 0;
    for (;;) {
        if (filled == result.bytes.size()) {
            if (filled > limit && !head)
                return tooLarge(limit);
            if (filled > limit) {
                result.cut = true;
                result.why = tooLarge(limit).why;
                break;
            }
            result.bytes.resize(qsizetype(std::min<qint64>(filled * 2, limit + 1)));
        }
        const ssize_t n = ::read(file.fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fromErrno(errno);
        }
        if (n == 0)
            break;
        filled += n;
    }
    result.bytes.truncate(std::min<qsizetype>(filled, qsizetype(limit)));
    return result;
}

} // namespace platform
