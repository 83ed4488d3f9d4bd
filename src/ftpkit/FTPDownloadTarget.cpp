#include "ftpkit/FTPDownloadTarget.h"

#include "ftpkit/LocalFileError.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ftpkit {

FTPDownloadTarget::FTPDownloadTarget(const QString &target, bool privateFile)
    : m_target(target)
    , m_private(privateFile)
    , m_temp(QFileInfo(target).absolutePath() + QStringLiteral("/.tqpart-XXXXXX"))
{ }

FTPDownloadTarget::~FTPDownloadTarget()
{
    if (!m_temp.autoRemove() || !m_temp.isOpen())
        return;
    const QString partial = m_temp.fileName();
    m_temp.setAutoRemove(false);
    m_temp.close();
    removals().start([partial] { QFile::remove(partial); });
}

QThreadPool &FTPDownloadTarget::removals()
{
    static QThreadPool pool;
    return pool;
}

void FTPDownloadTarget::discard()
{
    if (m_temp.autoRemove() && m_temp.isOpen())
        m_temp.remove();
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
    if (!m_temp.open()) {
        m_error = m_temp.errorString();
        return false;
    }
    return true;
}

bool FTPDownloadTarget::commit()
{
    errno = 0; // what a failed flush leaves is its own reason, never an earlier call's
    if (!m_temp.flush()) {
        m_error = localFileError(errno, m_temp);
        return false;
    }
    const QFileInfo existing(m_target);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions permissions = m_private ? owner
        : existing.exists()                                ? existing.permissions()
                                                           : owner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    m_temp.setPermissions(permissions);
    m_temp.close();
    // rename(2) replaces the target in one step, which QFile::rename does not.
    if (std::rename(QFile::encodeName(m_temp.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_temp.setAutoRemove(false);
    return true;
}

} // namespace ftpkit
