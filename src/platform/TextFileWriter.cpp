#include "platform/TextFileWriter.h"

#include "platform/FileCodes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

// The temporary file beside the target: removed unless it took the target's place.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QString &folder)
        : m_path(QFile::encodeName(folder + QStringLiteral("/.tq-save-XXXXXX")))
    {
        // mkostemp makes the file 0600 from the start.
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_made = m_fd >= 0;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_made && !m_placed)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const char *path() const { return m_path.constData(); }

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

    // Closes the file; a file system may report a failed write only here.
    int close()
    {
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

    void placed() { m_placed = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_made = false;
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
    const QString target = finalPath(m_path);
    TemporaryFile temp(QFileInfo(target).absolutePath());
    if (!temp.isOpen())
        return WriteResult::failed(errnoText(errno));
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
    if (const int error = temp.close())
        return WriteResult::failed(errnoText(error));
    if (std::rename(temp.path(), QFile::encodeName(target).constData()) != 0)
        return WriteResult::failed(errnoText(errno));
    temp.placed();
    // The new file is in place whatever this says; the sync only makes the rename last through a crash.
    const int folder
        = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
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

} // namespace platform
