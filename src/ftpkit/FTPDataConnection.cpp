#include "ftpkit/FTPDataConnection.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace ftpkit {

namespace {

// Accepted connections of a secure session come as QSslSocket, so an active-mode data connection can be
// secured too.
class DataServer : public QTcpServer
{
public:
    DataServer(bool secure, QObject *parent)
        : QTcpServer(parent)
        , m_secure(secure)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = m_secure ? new QSslSocket(this) : new QTcpSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }

private:
    bool m_secure;
};

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

constexpr qint64 progressIntervalMs = 50;

// Qt's TLS backend copies every encrypted byte waiting on the socket into a fresh buffer each time it
// decrypts. Above glibc's mmap threshold (128 KiB) each such buffer is a new mapping, faulted in page by page
// and unmapped again: with a larger limit TLS downloads ran five to ten times slower.
constexpr qint64 tlsReadBufferSize = 128 * 1024;
// The same backend encrypts the whole send backlog in one go, into one buffer, then copies it into the
// socket's: with 200 KiB rounds each one grew and trimmed the heap. 32 KiB rounds make TLS uploads cost a
// seventh of the CPU time.
constexpr qint64 tlsSendChunk = 32 * 1024;

// Aborting a TLS socket inside one of its own signals pulls its state from under the TLS backend, which is
// still at work further up the stack: the abort waits for the event loop.
void abortSoon(QTcpSocket *socket)
{
    socket->disconnect();
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

// Qt reports the peer's TLS close_notify and the end of the TCP connection beneath (a FIN or a reset, with
// or without close_notify before it) as the same RemoteHostClosedError; only the text tells them apart, and
// it comes through the same translation as Qt's own.
bool isTlsCloseNotify(const QTcpSocket &socket)
{
    return qobject_cast<const QSslSocket *>(&socket) && socket.error() == QAbstractSocket::RemoteHostClosedError
        && socket.errorString() == QCoreApplication::translate("QSslSocket", "The TLS/SSL connection has been closed");
}

} // namespace

FTPDataConnection::FTPDataConnection(
    const Payload &payload, qint64 blockSize, const Security &security, QObject *parent)
    : QObject(parent)
    , m_payload(payload)
    , m_blockSize(qMax<qint64>(blockSize, 512))
    , m_security(security)
{ }

FTPDataConnection::~FTPDataConnection()
{
    close();
    releaseHeld();
}

void FTPDataConnection::connectTo(const QHostAddress &address, quint16 port)
{
    QTcpSocket *socket = m_security.enabled ? new QSslSocket(this) : new QTcpSocket(this);
    adopt(socket);
    socket->connectToHost(address, port);
}

bool FTPDataConnection::listen(const QHostAddress &localAddress, const QHostAddress &server)
{
    m_server = server;
    m_listener = new DataServer(m_security.enabled, this);
    connect(m_listener, &QTcpServer::newConnection, this, [this] {
        while (m_listener && m_listener->hasPendingConnections()) {
            QTcpSocket *socket = m_listener->nextPendingConnection();
            if (!socket)
                continue;
            if (m_socket || !sameHost(socket->peerAddress(), m_server)) {
                // Only the server we speak to may deliver the data, and only once.
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setParent(this);
            adopt(socket);
            m_listener->close();
            if (m_security.enabled)
                startEncryption();
            else
                onReady();
        }
    });
    return m_listener->listen(localAddress, 0);
}

quint16 FTPDataConnection::listeningPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void FTPDataConnection::startEncryption()
{
    auto *secure = qobject_cast<QSslSocket *>(m_socket.data());
    if (!secure) {
        finish(tr("The data connection could not be secured."));
        return;
    }
    secure->setSslConfiguration(m_security.configuration);
    secure->setPeerVerifyName(m_security.peerName);
    secure->startClientEncryption();
}

void FTPDataConnection::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    socket->setReadBufferSize(m_security.enabled ? tlsReadBufferSize : 4 * m_blockSize);
    connect(socket, &QAbstractSocket::connected, this, [this] {
        if (!m_security.enabled) {
            onReady();
            return;
        }
        startEncryption();
    });
    const auto sent = [this] {
        emit activity();
        pumpUpload();
    };
    if (auto *secure = qobject_cast<QSslSocket *>(socket)) {
        connect(secure, &QSslSocket::encrypted, this, &FTPDataConnection::onReady);
        connect(secure, &QSslSocket::encryptedBytesWritten, this, sent);
    }
    connect(socket, &QIODevice::readyRead, this, &FTPDataConnection::onReadyRead);
    connect(socket, &QIODevice::bytesWritten, this, sent);
    connect(socket, &QAbstractSocket::disconnected, this, &FTPDataConnection::onPeerClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &FTPDataConnection::onError);
}

void FTPDataConnection::onReady()
{
    if (m_ended)
        return;
    m_ready = true;
    m_sinceProgress.start();
    pumpUpload();
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void FTPDataConnection::onReadyRead()
{
    if (!m_socket)
        return;
    if (m_payload.upload) {
        m_socket->readAll(); // nothing is expected from the server while we send
        return;
    }
    bool moved = false;
    while (!m_ended && m_socket->bytesAvailable() > 0) {
        // No bigger than what is there: a full block for each small file grew and trimmed the heap each time.
        const qint64 want = std::min(m_blockSize, m_socket->bytesAvailable());
        m_block.resize(want);
        const qint64 n = m_socket->read(m_block.data(), want);
        if (n <= 0)
            break;
        writeLocal(m_block.constData(), n);
        m_done += n;
        moved = true;
        reportProgress(n, false);
    }
    if (moved)
        emit activity();
    // Reading goes on past the size SIZE announced: the data ends when the server ends the connection. (A TLS
    // server that insists on our close_notify gets none: Qt sends none once the server's has come.)
}

void FTPDataConnection::writeLocal(const char *data, qint64 size)
{
    if (m_payload.received) {
        const QString failure = m_payload.received(QByteArrayView(data, size));
        if (!failure.isEmpty())
            failLocally(failure);
        return;
    }
    if (!m_payload.download)
        return;
    const char *out = data;
    qint64 outSize = size;
    if (m_payload.text) {
        m_converted.clear();
        m_fromNetwork.convert(std::string_view(data, size_t(size)), m_converted);
        out = m_converted.data();
        outSize = qint64(m_converted.size());
    }
    if (outSize > 0 && m_payload.download->write(out, outSize) != outSize)
        failLocally(tr("The local file could not be written: %1").arg(m_payload.download->errorString()));
}

void FTPDataConnection::onPeerClosed()
{
    if (m_ended)
        return;
    if (m_payload.upload) {
        if (!m_closing)
            finish(tr("The server closed the data connection before the upload was complete."));
        else if (m_held < 0)
            finish(QString()); // nothing left to learn how the server ended
        // else the server's end of the connection, on the held descriptor, says whether it read everything
        return;
    }
    onReadyRead();
    if (m_ended)
        return;
    // Without close_notify anyone on the path may have cut the data short, and nothing else would show it.
    if (m_security.enabled && !m_closeNotified) {
        finish(tr("The data connection ended without TLS close_notify: the data may be incomplete."));
        return;
    }
    if (m_payload.text && m_payload.download) {
        m_converted.clear();
        m_fromNetwork.finish(m_converted);
        if (!m_converted.empty()
            && m_payload.download->write(m_converted.data(), qint64(m_converted.size())) != qint64(m_converted.size()))
            failLocally(tr("The local file could not be written: %1").arg(m_payload.download->errorString()));
    }
    if (!m_payload.text && m_payload.announcedSize >= 0 && m_done < m_payload.announcedSize)
        finish(tr("The data connection closed after %1 of %2 bytes.").arg(m_done).arg(m_payload.announcedSize));
    finish(QString());
}

void FTPDataConnection::onError()
{
    if (!m_socket || m_ended)
        return;
    if (isTlsCloseNotify(*m_socket)) {
        // It arrives while the socket still looks connected; every byte before it has been read.
        m_closeNotified = true;
        if (m_payload.upload)
            return; // the server's end of the connection decides
        onPeerClosed();
        if (m_socket)
            abortSoon(m_socket);
        return;
    }
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError && !m_payload.upload) {
        if (!m_security.enabled) {
            // Qt closes a clear socket itself once this signal returns: read to its end, it is let go with
            // nothing posted to abort it (a posted event wakes the loop, and this comes once a file).
            onReadyRead();
            m_socket->disconnect(this);
            m_socket = nullptr;
        }
        onPeerClosed();
        if (m_socket)
            abortSoon(m_socket);
        return;
    }
    // An upload's connection ends only after ours: a close or reset before it lost data.
    finish(m_socket->error() == QAbstractSocket::RemoteHostClosedError
            ? tr("The server closed the data connection before the upload was complete.")
            : tr("The data connection failed: %1").arg(m_socket->errorString()));
    abortSoon(m_socket);
}

void FTPDataConnection::allowSending()
{
    m_sendingAllowed = true;
    pumpUpload();
}

qint64 FTPDataConnection::unsentBytes() const
{
    // A TLS socket encrypts what it is given at once: the backlog is in its encrypted buffer.
    const auto *secure = qobject_cast<const QSslSocket *>(m_socket.data());
    return m_socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0);
}

void FTPDataConnection::pumpUpload()
{
    if (!m_payload.upload || !m_ready || !m_sendingAllowed || m_ended || !m_socket)
        return;
    if (m_uploadRead) {
        closeWhenSent();
        return;
    }
    // A small file gets a block of its own size (a full one for each file grew and trimmed the heap each time).
    const qint64 chunk = std::min(
        { m_blockSize, m_security.enabled ? tlsSendChunk : m_blockSize, std::max<qint64>(m_payload.total, 0) + 1 });
    m_block.resize(chunk);
    while (unsentBytes() < 2 * chunk) {
        const qint64 n = m_payload.upload->read(m_block.data(), chunk);
        if (n < 0) {
            failLocally(tr("The local file could not be read: %1").arg(m_payload.upload->errorString()));
            return;
        }
        if (n == 0) {
            m_uploadRead = true;
            closeWhenSent();
            return;
        }
        if (m_payload.text) {
            m_converted.clear();
            m_toNetwork.convert(std::string_view(m_block.constData(), size_t(n)), m_converted);
            m_socket->write(m_converted.data(), qint64(m_converted.size()));
        } else {
            m_socket->write(m_block.constData(), n);
        }
        m_done += n;
        reportProgress(n, false);
        if (m_ended || !m_socket)
            return;
    }
}

void FTPDataConnection::closeWhenSent()
{
    if (m_closing || unsentBytes() > 0)
        return;
    m_closing = true;
    // Qt closes its descriptor right after the TLS close_notify. Anything unread then (a TLS 1.3 server sends
    // its session tickets once it reads the first data) makes the kernel reset the connection, and the
    // server loses what it had not read yet. A second descriptor keeps the connection: once Qt has closed
    // its own, it sends the end of the data and reads until the server closes. How the server closes is the
    // upload's outcome: a server that stops reading early resets the connection, whatever it replies.
    m_held = ::dup(int(m_socket->socketDescriptor()));
    if (m_held >= 0)
        connect(m_socket, &QAbstractSocket::disconnected, this, &FTPDataConnection::lingerOnHeld);
    m_socket->disconnectFromHost();
}

void FTPDataConnection::lingerOnHeld()
{
    if (m_held < 0 || m_heldReader)
        return;
    ::shutdown(m_held, SHUT_WR);
    m_heldReader = new QSocketNotifier(qintptr(m_held), QSocketNotifier::Read, this);
    connect(m_heldReader, &QSocketNotifier::activated, this, [this] {
        char sink[4096];
        ssize_t n = 0;
        while ((n = ::recv(m_held, sink, sizeof sink, MSG_DONTWAIT)) > 0) { }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        const int error = n < 0 ? errno : 0;
        releaseHeld();
        finish(error == 0 ? QString()
                          : tr("The server reset the data connection (%1): the upload is incomplete.")
                                .arg(QString::fromLocal8Bit(::strerror(error))));
    });
}

void FTPDataConnection::releaseHeld()
{
    if (m_heldReader) {
        // This may run inside the notifier's own signal: it is only switched off, and goes with this object.
        m_heldReader->setEnabled(false);
    }
    m_heldReader = nullptr;
    if (m_held >= 0)
        ::close(m_held);
    m_held = -1;
}

void FTPDataConnection::reportProgress(qint64 step, bool final)
{
    if (!final && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < progressIntervalMs)
        return;
    m_sinceProgress.start();
    emit progress(double(m_done), double(m_payload.total), double(step));
}

void FTPDataConnection::failLocally(const QString &failure)
{
    if (m_ended)
        return;
    m_failedLocally = true;
    // Nothing more is read or sent: the server learns of it at once and answers, instead of waiting on a
    // connection nobody reads.
    if (m_socket)
        abortSoon(m_socket);
    finish(failure);
}

void FTPDataConnection::finish(const QString &failure)
{
    if (m_ended)
        return;
    m_ended = true;
    m_failure = failure;
    if (failure.isEmpty())
        reportProgress(0, true);
    emit ended();
}

void FTPDataConnection::close()
{
    m_ended = true;
    if (m_listener) {
        m_listener->close();
    }
    if (!m_socket)
        return;
    if (m_payload.upload && m_socket->state() == QAbstractSocket::ConnectedState) {
        // An upload ends with an orderly close: the server keeps what came and answers; a reset makes
        // some TLS servers drop the whole session.
        // The socket outlives this object until its close has gone out.
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect();
        socket->setParent(nullptr);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(0, socket, [socket] { socket->disconnectFromHost(); });
        QTimer::singleShot(5000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        return;
    }
    // The socket goes with this object. One still open is aborted first, once: this runs again on destruction.
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->disconnect(this);
    else
        abortSoon(socket);
}

} // namespace ftpkit
