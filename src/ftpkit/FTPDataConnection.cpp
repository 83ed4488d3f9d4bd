#include "ftpkit/FTPDataConnection.h"

#include "ftpkit/LocalFileError.h"
#include "ftpkit/TlsDataChannel.h"
#include "ftpkit/TurnBudget.h"
#include "ftpkit/UploadEnd.h"

#include <QFileDevice>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace ftpkit {

namespace {

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

constexpr qint64 progressIntervalMs = 50;

// How long a disposed connection may still take to finish its TLS handshake.
constexpr int handshakeGraceMs = 5000;

// A socket's state is still in use further up the stack inside its own signals: the abort waits for the
// event loop.
void abortSoon(QTcpSocket *socket)
{
    socket->disconnect();
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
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
    auto *socket = new QTcpSocket(this);
    adopt(socket);
    socket->connectToHost(address, port);
}

bool FTPDataConnection::listen(const QHostAddress &localAddress, const QHostAddress &server)
{
    m_server = server;
    m_listener = new QTcpServer(this);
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

// Qt makes the connection; TLS then runs on a descriptor of its own (TlsDataChannel) and Qt's socket goes.
// Closing Qt's descriptor leaves the connection to the duplicate. Nothing can come before our first
// handshake message, so Qt reads nothing of it meanwhile.
void FTPDataConnection::startEncryption()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    if (!socket || m_ended)
        return;
    const int descriptor = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    const int error = errno;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (descriptor < 0) {
        finish(tr("The data connection could not be secured: %1").arg(QString::fromLocal8Bit(::strerror(error))));
        return;
    }
    m_tls = new TlsDataChannel(descriptor, m_security.peer, this);
    connect(m_tls, &TlsDataChannel::secured, this, &FTPDataConnection::onReady);
    connect(m_tls, &TlsDataChannel::failed, this,
        [this](const QString &reason) { m_tls->refusedPeer() ? failLocally(reason) : finish(reason); });
    connect(m_tls, &TlsDataChannel::readable, this, &FTPDataConnection::onTlsReadable);
    connect(m_tls, &TlsDataChannel::writable, this, &FTPDataConnection::pumpUpload);
    connect(m_tls, &TlsDataChannel::drained, this, &FTPDataConnection::finishUpload);
    connect(m_tls, &TlsDataChannel::taken, this, &FTPDataConnection::activity);
    m_tls->start();
}

void FTPDataConnection::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    connect(socket, &QAbstractSocket::errorOccurred, this, &FTPDataConnection::onError);
    if (m_security.enabled) {
        // Out of the socket's own signal: it is aborted as TLS takes over.
        connect(socket, &QAbstractSocket::connected, this,
            [this] { QTimer::singleShot(0, this, &FTPDataConnection::startEncryption); });
        return;
    }
    socket->setReadBufferSize(4 * m_blockSize);
    connect(socket, &QAbstractSocket::connected, this, &FTPDataConnection::onReady);
    const auto sent = [this] {
        emit activity();
        pumpUpload();
    };
    connect(socket, &QIODevice::readyRead, this, &FTPDataConnection::onReadyRead);
    connect(socket, &QIODevice::bytesWritten, this, sent);
    connect(socket, &QAbstractSocket::disconnected, this, &FTPDataConnection::onPeerClosed);
}

void FTPDataConnection::onReady()
{
    if (m_disposing) {
        closeDisposed(); // secured only to be closed: the server's handshake succeeded, the close is an ordinary one
        return;
    }
    if (m_ended)
        return;
    if (m_socket && !m_payload.upload && !watchForReset())
        return;
    m_ready = true;
    m_sinceProgress.start();
    pumpUpload();
    if (m_tls)
        onTlsReadable(); // records may have come with the handshake's last message
    else if (m_socket && m_socket->bytesAvailable() > 0)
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
        deliver(m_block.constData(), n);
        moved = true;
    }
    if (moved)
        emit activity();
    // Reading goes on past the size SIZE announced: the data ends when the server ends the connection.
}

void FTPDataConnection::onTlsReadable()
{
    if (!m_tls || m_ended)
        return;
    qint64 n = 0;
    if (m_payload.upload) {
        // Nothing but TLS's own messages is expected while we send; an end here is the server's, too early.
        // A server that sends anyway is read a turn's budget at a time, as any read.
        char sink[16 * 1024];
        qint64 budget = turnBudget;
        while (budget > 0 && (n = m_tls->read(sink, sizeof sink)) > 0)
            budget -= n;
        if (n < 0)
            onTlsEnded();
        else if (budget <= 0)
            m_tls->awaitReadable();
        return;
    }
    // As many records as have come go out in one local write, up to a block.
    const qint64 capacity = m_payload.total > 0 ? std::min(m_blockSize, m_payload.total + 1) : m_blockSize;
    if (m_block.size() != capacity)
        m_block.resize(capacity);
    qint64 filled = 0;
    qint64 budget = turnBudget;
    bool moved = false;
    while (!m_ended && m_tls) { // a progress handler may abort the transfer
        n = m_tls->read(m_block.data() + filled, capacity - filled);
        if (n > 0)
            filled += n;
        if (filled > 0 && (n <= 0 || filled == capacity)) {
            deliver(m_block.constData(), filled);
            budget -= filled;
            filled = 0;
            moved = true;
        }
        if (n <= 0 || m_ended || !m_tls)
            break;
        if (budget <= 0 && filled == 0) {
            m_tls->awaitReadable();
            break;
        }
    }
    if (moved)
        emit activity();
    if (n < 0 && !m_ended)
        onTlsEnded();
}

void FTPDataConnection::onTlsEnded()
{
    switch (m_tls->end()) {
    case TlsDataChannel::End::Open:
        return;
    case TlsDataChannel::End::CloseNotify:
        m_closeNotified = true;
        [[fallthrough]];
    case TlsDataChannel::End::NoCloseNotify:
        if (m_payload.upload) {
            if (!m_closing)
                finish(tr("The server closed the data connection before the upload was complete."));
        } else {
            onPeerClosed();
        }
        break;
    case TlsDataChannel::End::Failed:
        finish(tr("The data connection failed: %1").arg(m_tls->errorString()));
        break;
    }
    if (m_ended && m_tls)
        m_tls->abort();
}

void FTPDataConnection::deliver(const char *data, qint64 size)
{
    writeLocal(data, size);
    m_done += size;
    reportProgress(size, false);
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
    writeToFile(out, outSize);
}

void FTPDataConnection::writeToFile(const char *data, qint64 size)
{
    // Cleared first: a write Qt cuts short without a failing call of its own leaves errno as it was.
    errno = 0;
    if (size > 0 && m_payload.download->write(data, size) != size) {
        const int error = errno;
        failLocally(tr("The local file could not be written: %1").arg(localFileError(error, *m_payload.download)));
    }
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
        // else the server's end of the connection on the held descriptor, or its success once ours went,
        // says whether it read everything
        return;
    }
    onReadyRead();
    if (m_ended)
        return;
    if (resetByServer()) {
        finish(tr("The server reset the data connection (%1): the data is incomplete.")
                   .arg(QString::fromLocal8Bit(::strerror(ECONNRESET))));
        return;
    }
    // Without close_notify anyone on the path may have cut the data short, and nothing else would show it.
    if (m_security.enabled && !m_closeNotified) {
        finish(tr("The data connection ended without TLS close_notify: the data may be incomplete."));
        return;
    }
    if (m_payload.text && m_payload.download) {
        m_converted.clear();
        m_fromNetwork.finish(m_converted);
        writeToFile(m_converted.data(), qint64(m_converted.size()));
    }
    if (!m_payload.text && m_payload.announcedSize >= 0 && m_done < m_payload.announcedSize) {
        finish(tr("The data connection closed after %1 of %2 bytes.").arg(m_done).arg(m_payload.announcedSize));
        return;
    }
    finish(QString());
}

// Qt reads a reset as the end of the stream, and closes its descriptor: a second one keeps the connection,
// whose state then tells an orderly end (the server's FIN) from a reset.
bool FTPDataConnection::watchForReset()
{
    m_watched = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (m_watched >= 0)
        return true;
    const int error = errno;
    failLocally(tr("The data connection could not be read: %1").arg(QString::fromLocal8Bit(::strerror(error))));
    return false;
}

bool FTPDataConnection::resetByServer() const
{
    if (m_watched < 0)
        return false;
    tcp_info info {};
    socklen_t size = sizeof info;
    // Our end is still open (the second descriptor holds it): after the server's FIN it waits in CLOSE_WAIT,
    // after a reset it is closed.
    return ::getsockopt(m_watched, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
}

void FTPDataConnection::releaseWatch()
{
    if (m_watched >= 0)
        ::close(m_watched);
    m_watched = -1;
}

void FTPDataConnection::onError()
{
    if (!m_socket || m_ended)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError && !m_payload.upload) {
        // Qt closes the socket itself once this signal returns: read to its end, it is let go with nothing
        // posted to abort it (a posted event wakes the loop, and this comes once a file).
        onReadyRead();
        m_socket->disconnect(this);
        m_socket = nullptr;
        onPeerClosed();
        if (m_socket)
            abortSoon(m_socket);
        return;
    }
    // An upload's connection ends only after ours: a close or reset before it lost data.
    QTcpSocket *socket = m_socket;
    finish(socket->error() == QAbstractSocket::RemoteHostClosedError
            ? tr("The server closed the data connection before the upload was complete.")
            : tr("The data connection failed: %1").arg(socket->errorString()));
    // With the final reply already in, the end of the transfer has closed the connection and let go of it.
    if (m_socket == socket)
        abortSoon(socket);
}

void FTPDataConnection::allowSending()
{
    m_sendingAllowed = true;
    pumpUpload();
}

qint64 FTPDataConnection::unsentBytes() const
{
    return m_socket->bytesToWrite();
}

void FTPDataConnection::pumpUpload()
{
    if (!m_payload.upload || !m_ready || !m_sendingAllowed || m_ended)
        return;
    if (m_tls) {
        pumpTlsUpload();
        return;
    }
    if (!m_socket)
        return;
    if (m_uploadRead) {
        closeWhenSent();
        return;
    }
    // A small file gets a block of its own size (a full one for each file grew and trimmed the heap each time).
    const qint64 chunk = std::min(m_blockSize, std::max<qint64>(m_payload.total, 0) + 1);
    while (unsentBytes() < 2 * chunk) {
        if (!readUploadBlock(chunk))
            return;
        if (m_uploadRead) {
            closeWhenSent();
            return;
        }
        m_socket->write(m_pending.data(), m_pending.size());
        m_pending = {};
        if (m_ended || !m_socket)
            return;
    }
}

// TLS writes go straight to the kernel: what it does not take now waits in m_pending for writable().
void FTPDataConnection::pumpTlsUpload()
{
    // Whole records (16 KiB each) a block: a short one at every block's end would be a record of its own.
    constexpr qint64 record = 16 * 1024;
    const qint64 block = m_blockSize > record ? m_blockSize - m_blockSize % record : m_blockSize;
    const qint64 chunk = std::min(block, std::max<qint64>(m_payload.total, 0) + 1);
    qint64 budget = turnBudget;
    bool moved = false;
    while (!m_ended && m_tls) {
        if (budget <= 0) {
            m_tls->awaitWritable(); // a server that reads as fast as we send would never stop this loop
            break;
        }
        if (m_pending.isEmpty()) {
            if (m_uploadRead) {
                if (!std::exchange(m_closing, true))
                    m_tls->finishSending(); // drained() gives the outcome
                break;
            }
            if (!readUploadBlock(chunk))
                break;
            continue;
        }
        const qint64 n = m_tls->write(m_pending.data(), m_pending.size());
        if (n < 0) {
            m_tls->abort(); // first: what finish() sets off may close this connection
            finish(tr("The data connection failed: %1").arg(m_tls->errorString()));
            break;
        }
        if (n == 0)
            break; // writable() comes
        m_pending = m_pending.sliced(n);
        budget -= n;
        moved = true;
    }
    if (moved)
        emit activity();
}

// The next block of the local file, as it goes on the wire, into m_pending; at the file's end m_uploadRead.
bool FTPDataConnection::readUploadBlock(qint64 chunk)
{
    if (m_block.size() != chunk)
        m_block.resize(chunk);
    const qint64 n = m_payload.upload->read(m_block.data(), chunk);
    if (n < 0) {
        failLocally(tr("The local file could not be read: %1").arg(m_payload.upload->errorString()));
        return false;
    }
    if (n == 0) {
        m_uploadRead = true;
        return true;
    }
    if (m_payload.text) {
        m_converted.clear();
        m_toNetwork.convert(std::string_view(m_block.constData(), size_t(n)), m_converted);
        m_pending = QByteArrayView(m_converted.data(), qsizetype(m_converted.size()));
    } else {
        m_pending = QByteArrayView(m_block.constData(), n);
    }
    m_done += n;
    reportProgress(n, false);
    return !m_ended;
}

void FTPDataConnection::closeWhenSent()
{
    if (m_closing || unsentBytes() > 0)
        return;
    m_closing = true;
    // Qt closes its descriptor at once. Anything unread then makes the kernel reset the connection, and the
    // server loses what it had not read yet. A second descriptor keeps the connection: once Qt has closed
    // its own, it sends the end of the data and waits until the server has taken every byte and closed or
    // answered with success (serverAnswered, UploadEnd). A server that stops reading early resets the
    // connection or leaves bytes untaken: that fails the upload, whatever it replies.
    m_held = ::dup(int(m_socket->socketDescriptor()));
    if (m_held < 0) {
        // Without it nothing would tell a whole upload from one the server cut short.
        failLocally(
            tr("The end of the upload could not be watched: %1").arg(QString::fromLocal8Bit(::strerror(errno))));
        return;
    }
    connect(m_socket, &QAbstractSocket::disconnected, this, &FTPDataConnection::lingerOnHeld);
    m_socket->disconnectFromHost();
}

void FTPDataConnection::lingerOnHeld()
{
    if (m_held < 0 || m_heldEnd)
        return;
    ::shutdown(m_held, SHUT_WR);
    m_heldEnd = new UploadEnd(m_held, this);
    connect(m_heldEnd, &UploadEnd::taken, this, &FTPDataConnection::activity);
    connect(m_heldEnd, &UploadEnd::ended, this, [this](int error) {
        releaseHeld();
        finishUpload(error == 0 ? QString() : QString::fromLocal8Bit(::strerror(error)));
    });
}

// Some servers keep the data connection open after their reply. Once our end has gone, the server's success
// ends the upload once it has acknowledged every byte and ended its side, or has not ended it within a short
// wait (UploadEnd); a reset still fails the upload. (A reply that came before our end cannot have seen it: then
// the server's end decides.)
void FTPDataConnection::serverAnswered()
{
    if (!m_payload.upload || m_ended)
        return;
    if (m_tls)
        m_tls->serverAnswered();
    else if (m_heldEnd)
        m_heldEnd->serverAnswered();
}

// The server answered with success but has not taken the rest within the time-out: what it has is cut short.
// (One that has taken every byte is only awaited: the time-out ends that as a success.)
bool FTPDataConnection::replyTimedOut()
{
    if (!m_payload.upload || m_ended)
        return false;
    // Every byte was acknowledged, only the server's end was awaited: the time-out ends that wait (UploadEnd).
    if (m_heldEnd ? m_heldEnd->replyTimedOut() : m_tls && m_tls->replyTimedOut())
        return true;
    // A reset, not an orderly close: the server learns that the upload broke off, and no connection lingers
    // with bytes nobody takes.
    const linger hard { 1, 0 };
    for (const int descriptor :
        { m_held, m_tls ? m_tls->descriptor() : -1, m_socket ? int(m_socket->socketDescriptor()) : -1 }) {
        if (descriptor >= 0)
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    releaseHeld();
    if (m_tls)
        m_tls->abort();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    finish(tr("The server replied before it had taken every byte of the upload, and took no more within the "
              "time-out: the upload is incomplete."));
    return true;
}

// How our end was taken is the upload's outcome: a server that stopped reading early resets the connection or
// leaves bytes untaken, whatever it replies; every byte taken, then an orderly close, or a success and no reset
// within a short wait, is a whole upload.
void FTPDataConnection::finishUpload(const QString &reset)
{
    finish(reset.isEmpty() ? QString()
                           : tr("The server reset the data connection (%1): the upload is incomplete.").arg(reset));
}

void FTPDataConnection::releaseHeld()
{
    if (m_heldEnd) {
        // This may run inside its own signal: it is only stopped, and goes later.
        m_heldEnd->stop();
        m_heldEnd->deleteLater();
    }
    m_heldEnd = nullptr;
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
    if (m_tls)
        m_tls->abort();
    finish(failure);
}

void FTPDataConnection::finish(const QString &failure)
{
    if (m_disposing) {
        deleteLater(); // its handshake failed: nothing is left to wait for
        return;
    }
    if (m_ended)
        return;
    m_ended = true;
    m_failure = failure;
    releaseWatch();
    if (failure.isEmpty())
        reportProgress(0, true);
    emit ended();
}

void FTPDataConnection::dispose()
{
    // In active mode the server may have connected already, unseen: it then waits in its handshake too.
    if (m_listener && m_security.enabled && !m_socket && !m_tls)
        m_listener->waitForNewConnection(0);
    const bool inHandshake = m_security.enabled && !m_ready && !m_ended && (m_socket || m_tls);
    if (!inHandshake) {
        closeDisposed();
        return;
    }
    m_disposing = true;
    QTimer::singleShot(handshakeGraceMs, this, &FTPDataConnection::closeDisposed);
}

void FTPDataConnection::closeDisposed()
{
    close();
    deleteLater();
}

void FTPDataConnection::close()
{
    m_ended = true;
    releaseWatch();
    if (m_listener) {
        m_listener->close();
    }
    if (TlsDataChannel *tls = m_tls) {
        m_tls = nullptr;
        if (m_payload.upload)
            tls->finishInBackground(); // as below: the server keeps what came
        else
            tls->abort();
    }
    if (!m_socket)
        return;
    if (m_payload.upload && m_socket->state() == QAbstractSocket::ConnectedState) {
        // An upload ends with an orderly close: the server keeps what came and answers. The socket outlives
        // this object until its close has gone out.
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
