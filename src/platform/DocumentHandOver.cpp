#include "platform/DocumentHandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A hand-over larger than this is not a list of paths.
constexpr qint64 MaxMessageBytes = 1 << 20;

// The folder of the fallback in a shared temporary folder, where anyone may make a name; empty, with
// the reason in problem, when it is not the user's own private folder.
QString privateFolderIn(const QString &sharedFolder, QString *problem)
{
    const QString folder = sharedFolder + QStringLiteral("/tq-run-%1").arg(geteuid());
    const QByteArray name = QFile::encodeName(folder);
    const auto refuse = [&](const QString &why) {
        if (problem)
            *problem = folder + QLatin1Char(' ') + why;
        return QString();
    };
    // mkdir makes nothing through a link and fails on any existing name, so a folder made here is ours.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QStringLiteral("cannot be made: ") + QString::fromLocal8Bit(strerror(errno)));
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return refuse(QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return refuse(QStringLiteral("is a link, not a folder of this user."));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("is not a folder."));
    if (info.st_uid != geteuid())
        return refuse(QStringLiteral("belongs to another user."));
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("is open to other users."));
    return folder;
}

// The hand-overs of this process that listen, or listened until paused.
QList<DocumentHandOver *> &listeners()
{
    static QList<DocumentHandOver *> all;
    return all;
}

} // namespace

DocumentHandOver::DocumentHandOver(const QString &key, QObject *parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &DocumentHandOver::acceptConnection);

    // Qt's runtime folder is checked by Qt: the user's own and private.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        QString problem;
        folder = privateFolderIn(QDir::tempPath(), &problem);
        if (folder.isEmpty()) {
            m_errorText = QStringLiteral("Documents are not handed to a running instance: %1").arg(problem);
            return;
        }
    }
    m_socketPath = folder + QLatin1Char('/') + key + QStringLiteral(".socket");
}

DocumentHandOver::~DocumentHandOver()
{
    listeners().removeAll(this);
    unlock();
}

void DocumentHandOver::unlock()
{
    if (m_lock >= 0)
        ::close(std::exchange(m_lock, -1));
}

DocumentHandOver::Sent DocumentHandOver::send(const QStringList &paths, int timeoutMs) const
{
    if (m_socketPath.isEmpty())
        return Sent::NoInstance;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return Sent::NoInstance;
    // Each path ends in a NUL; an empty one ends the list (no path is empty or holds a NUL).
    QByteArray message;
    for (const QString &path : paths) {
        if (!path.isEmpty() && !path.contains(QChar(0)))
            message += QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\0';
    }
    message += '\0';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return Sent::Unconfirmed;
    // The running instance closes the connection once it has the list.
    const bool taken = socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
    return taken ? Sent::Taken : Sent::Unconfirmed;
}

DocumentHandOver::Sent DocumentHandOver::sendWhenListening(const QStringList &paths, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const Sent sent = send(paths, std::max(int(deadline.remainingTime()), 1));
        if (sent != Sent::NoInstance || deadline.hasExpired())
            return sent;
        // Its socket is not there yet: the other launch is between its lock and its listen.
        QThread::msleep(20);
    }
}

DocumentHandOver::Listening DocumentHandOver::listen()
{
    const QString path = m_socketPath;
    if (path.isEmpty())
        return Listening::Failed;
    // Two launches at once both find no instance to hand over to; without the lock both would listen (Qt
    // puts a user-only socket in place with a rename, which silently takes the name from the other), and
    // both would run. The lock goes with the process, so a crashed instance leaves none.
    if (m_lock < 0) {
        const QByteArray lockName = QFile::encodeName(path + QStringLiteral(".lock"));
        const int lock = ::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock < 0)
            return Listening::Failed;
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lock);
            return error == EWOULDBLOCK ? Listening::AnotherInstance : Listening::Failed;
        }
        m_lock = lock;
    }
    // Someone answering there is a running instance all the same (one without the lock).
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
        unlock();
        return Listening::AnotherInstance;
    }
    // Nobody answering: a socket left by a crashed instance, or nothing. The lock stays held when the
    // socket cannot be made: this instance runs, and a later launch must not run beside it.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        return Listening::Failed;
    if (!listeners().contains(this))
        listeners().append(this);
    return Listening::Started;
}

void DocumentHandOver::pauseListening()
{
    for (DocumentHandOver *handOver : listeners()) {
        if (handOver->m_server.isListening()) {
            // Closing removes the socket's name, so nobody finds this instance any more.
            handOver->m_server.close();
            handOver->unlock();
            handOver->m_paused = true;
        }
    }
}

void DocumentHandOver::resumeListening()
{
    for (DocumentHandOver *handOver : listeners()) {
        if (handOver->m_paused) {
            handOver->m_paused = false;
            // Failing, the new version started after all and listens in its place; this one is quitting.
            static_cast<void>(handOver->listen());
        }
    }
}

void DocumentHandOver::acceptConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > MaxMessageBytes) {
                socket->abort();
                return;
            }
            QStringList paths;
            qsizetype start = 0;
            while (true) {
                const qsizetype end = buffer->indexOf('\0', start);
                if (end < 0)
                    return;
                if (end == start)
                    break;
                paths.append(QFile::decodeName(buffer->mid(start, end - start)));
                start = end + 1;
            }
            // One list per connection: anything after it is not read.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            socket->disconnectFromServer();
            emit documentsReceived(paths);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace platform
