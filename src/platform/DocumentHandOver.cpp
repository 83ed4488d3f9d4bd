#include "platform/DocumentHandOver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace platform {

namespace {

// A hand-over larger than this is not a list of paths.
constexpr qint64 MaxMessageBytes = 1 << 20;

} // namespace

DocumentHandOver::DocumentHandOver(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &DocumentHandOver::acceptConnection);
}

QString DocumentHandOver::socketPath() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath() + QStringLiteral("/tq-run-%1").arg(getuid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder + QLatin1Char('/') + m_key + QStringLiteral(".socket");
}

bool DocumentHandOver::sendToRunning(const QStringList &paths, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Each path ends in a NUL; an empty one ends the list (no path is empty or holds a NUL).
    QByteArray message;
    for (const QString &path : paths) {
        if (!path.isEmpty() && !path.contains(QChar(0)))
            message += QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\0';
    }
    message += '\0';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance closes the connection once it has the list.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}

bool DocumentHandOver::listen()
{
    const QString path = socketPath();
    // Someone answering there is a running instance. Qt puts a user-only socket in place with a
    // rename, which would silently take the name from it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
    // Nobody answering: a socket left by a crashed instance, or nothing.
    QLocalServer::removeServer(path);
    return m_server.listen(path);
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
