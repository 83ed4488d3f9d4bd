#include "ftpkit/TlsDataChannel.h"

#include "ftpkit/ProtocolLog.h"
#include "ftpkit/UploadEnd.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace ftpkit {

namespace {

// One context for every data connection: no verification by chain (see the class), no session cache (each
// connection resumes the control connection's session, never another data connection's). Made on first use;
// a failure is not kept, so the next connection tries again. (The kit runs on one thread.)
SSL_CTX *dataContext()
{
    static SSL_CTX *context = nullptr;
    if (context)
        return context;
    SSL_CTX *c = SSL_CTX_new(TLS_client_method());
    if (!c || SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION) != 1) {
        SSL_CTX_free(c);
        return nullptr;
    }
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_session_cache_mode(c, SSL_SESS_CACHE_OFF);
    // A TLS 1.2 server's new handshake could present another certificate than the one checked at the start.
    SSL_CTX_set_options(c, SSL_OP_NO_RENEGOTIATION);
    // A record the kernel took only in part is finished on the next write, from OpenSSL's own copy.
    SSL_CTX_set_mode(c, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Several records a read: fewer system calls on a download.
    SSL_CTX_set_read_ahead(c, 1);
    SSL_CTX_set_default_read_buffer_len(c, 64 * 1024);
    context = c;
    return context;
}

constexpr int finishSeconds = 5;

// Up to eight whole records (16 KiB and at most 256 bytes of framing each) a send: a block of the upload
// (100 KiB by default, whole records of it) goes in one.
constexpr size_t gatherBytes = 8 * (16 * 1024 + 256);

} // namespace

// send and recv of our own, not OpenSSL's socket BIO: its write() raises SIGPIPE on a connection the server
// reset, which would end the program.
bool TlsDataChannel::Io::flush()
{
    while (heldBytes() > 0 && error == 0) {
        const ssize_t n = ::send(fd, held.data() + sent, heldBytes(), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += size_t(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            error = errno;
        return false;
    }
    if (error != 0)
        return false;
    held.clear();
    sent = 0;
    return true;
}

int TlsDataChannel::bioWrite(bio_st *bio, const char *data, int size)
{
    auto *io = static_cast<Io *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (io->heldBytes() + size_t(size) > gatherBytes)
        io->flush();
    if (io->error != 0)
        return -1;
    if (io->heldBytes() + size_t(size) > gatherBytes) {
        BIO_set_retry_write(bio); // OpenSSL keeps the record and offers it again
        return -1;
    }
    if (io->sent > 0) { // a partial send: what is left moves to the front
        io->held.erase(io->held.begin(), io->held.begin() + std::ptrdiff_t(io->sent));
        io->sent = 0;
    }
    io->held.insert(io->held.end(), data, data + size);
    return size;
}

int TlsDataChannel::bioRead(bio_st *bio, char *data, int size)
{
    auto *io = static_cast<Io *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(io->fd, data, size_t(size), 0);
    if (n > 0)
        return int(n);
    if (n == 0) {
        io->eof = true;
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_read(bio);
    else
        io->error = errno;
    return -1;
}

long TlsDataChannel::bioControl(bio_st *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_FLUSH: { // OpenSSL's end of a handshake flight or an alert
        auto *io = static_cast<Io *>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        if (io->flush())
            return 1;
        if (io->error == 0)
            BIO_set_retry_write(bio);
        return -1;
    }
    case BIO_CTRL_EOF:
        return static_cast<Io *>(BIO_get_data(bio))->eof ? 1 : 0; // how OpenSSL tells an end from an error
    default:
        return 0;
    }
}

bio_st *TlsDataChannel::newBio(Io *io)
{
    // Made on first use, as the context is; a failure is not kept.
    static BIO_METHOD *method = nullptr;
    if (!method) {
        const int index = BIO_get_new_index();
        BIO_METHOD *m = index < 0 ? nullptr : BIO_meth_new(index | BIO_TYPE_SOURCE_SINK, "ftpkit data connection");
        if (!m || BIO_meth_set_write(m, &TlsDataChannel::bioWrite) != 1
            || BIO_meth_set_read(m, &TlsDataChannel::bioRead) != 1
            || BIO_meth_set_ctrl(m, &TlsDataChannel::bioControl) != 1) {
            BIO_meth_free(m);
            return nullptr;
        }
        method = m;
    }
    BIO *bio = BIO_new(method);
    if (!bio)
        return nullptr;
    io->held.reserve(gatherBytes);
    BIO_set_data(bio, io);
    BIO_set_init(bio, 1);
    return bio;
}

TlsDataChannel::TlsDataChannel(int descriptor, const Peer &peer, QObject *parent)
    : QObject(parent)
    , m_peer(peer)
{
    m_io.fd = descriptor;
    m_reader = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    m_writer = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Write, this);
    m_writer->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &TlsDataChannel::onReadable);
    connect(m_writer, &QSocketNotifier::activated, this, &TlsDataChannel::onWritable);
}

TlsDataChannel::~TlsDataChannel()
{
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    if (m_uploadEnd)
        m_uploadEnd->stop();
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_io.fd >= 0)
        ::close(m_io.fd);
}

void TlsDataChannel::start()
{
    ERR_clear_error();
    SSL_CTX *context = dataContext();
    m_ssl = context ? SSL_new(context) : nullptr;
    BIO *bio = m_ssl ? newBio(&m_io) : nullptr;
    if (!bio) {
        fail(tr("The data connection could not be secured: %1").arg(failureText()));
        return;
    }
    SSL_set_bio(m_ssl, bio, bio);
    SSL_set_connect_state(m_ssl);
    if (!m_peer.session.isEmpty()) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_peer.session.constData());
        SSL_SESSION *session = d2i_SSL_SESSION(nullptr, &bytes, long(m_peer.session.size()));
        // Then the handshake is a full one, which a server that requires the session's reuse refuses: the log
        // says why.
        if (!session || SSL_set_session(m_ssl, session) != 1)
            qCWarning(protocolLog).noquote().nospace()
                << m_peer.name << " data connection: the control connection's TLS session cannot be resumed ("
                << failureText() << ')';
        SSL_SESSION_free(session);
    }
    if (QHostAddress(m_peer.name).isNull() && !m_peer.name.isEmpty())
        SSL_set_tlsext_host_name(m_ssl, QUrl::toAce(m_peer.name).constData());
    ERR_clear_error();
    handshake();
}

void TlsDataChannel::handshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl); // each flight ends in a flush (bioControl)
    if (result == 1) {
        m_writer->setEnabled(false);
        if (!presentsTheControlCertificate()) {
            m_refusedPeer = true;
            fail(tr("The data connection was secured with another certificate than the server's."));
            return;
        }
        m_phase = Phase::Open;
        emit secured();
        return;
    }
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        m_writer->setEnabled(false);
        return;
    case SSL_ERROR_WANT_WRITE:
        m_writer->setEnabled(true);
        return;
    default:
        fail(tr("The data connection could not be secured: %1").arg(failureText()));
    }
}

bool TlsDataChannel::presentsTheControlCertificate() const
{
    X509 *certificate = SSL_get0_peer_certificate(m_ssl);
    if (!certificate || m_peer.certificate.isEmpty())
        return false;
    unsigned char *der = nullptr;
    const int size = i2d_X509(certificate, &der);
    const bool same = size > 0 && QByteArrayView(reinterpret_cast<const char *>(der), size) == m_peer.certificate;
    OPENSSL_free(der);
    return same;
}

void TlsDataChannel::onReadable()
{
    switch (m_phase) {
    case Phase::Handshake:
        handshake();
        return;
    case Phase::Open:
        emit readable();
        if (std::exchange(m_writeWaitsOnRead, false))
            emit writable();
        return;
    case Phase::Finishing:
        continueFinishing();
        return;
    case Phase::Draining: // the upload's end reads
    case Phase::Closed:
        m_reader->setEnabled(false);
        return;
    }
}

void TlsDataChannel::onWritable()
{
    m_writer->setEnabled(false);
    switch (m_phase) {
    case Phase::Handshake:
        handshake();
        return;
    case Phase::Open:
        if (!sendHeld() && m_io.error == 0)
            return; // the rest of what is held first
        emit writable();
        if (std::exchange(m_readWaitsOnWrite, false))
            emit readable();
        return;
    case Phase::Finishing:
        continueFinishing();
        return;
    case Phase::Draining:
    case Phase::Closed:
        return;
    }
}

qint64 TlsDataChannel::read(char *data, qint64 max)
{
    if (m_phase != Phase::Open || m_end != End::Open)
        return -1;
    ERR_clear_error();
    const int n = SSL_read(m_ssl, data, int(std::min<qint64>(max, 1 << 30)));
    if (m_io.heldBytes() > 0)
        sendHeld(); // what OpenSSL wrote while reading: a key update's answer
    if (n > 0)
        return n;
    switch (SSL_get_error(m_ssl, n)) {
    case SSL_ERROR_WANT_READ:
        return 0;
    case SSL_ERROR_WANT_WRITE:
        m_readWaitsOnWrite = true;
        m_writer->setEnabled(true);
        return 0;
    case SSL_ERROR_ZERO_RETURN:
        setEnded(End::CloseNotify);
        return -1;
    default:
        // A clean end of the TCP stream without close_notify is its own case: the data may be cut short. The
        // alert OpenSSL sends about it may meet a socket the server has closed: that is no reset.
        if (m_io.eof)
            setEnded(End::NoCloseNotify);
        else
            setEnded(End::Failed, failureText());
        return -1;
    }
}

void TlsDataChannel::awaitWritable()
{
    if (m_phase == Phase::Open)
        m_writer->setEnabled(true);
}

void TlsDataChannel::awaitReadable()
{
    if (m_phase == Phase::Open && m_end == End::Open && SSL_has_pending(m_ssl) == 1)
        QTimer::singleShot(0, this, &TlsDataChannel::onReadable);
}

qint64 TlsDataChannel::write(const char *data, qint64 size)
{
    if (m_phase != Phase::Open || m_end != End::Open)
        return -1;
    // OpenSSL returns after each record (partial writes): the records of the whole block are gathered,
    // then sent together.
    qint64 taken = 0;
    int n = 1;
    ERR_clear_error();
    while (taken < size && n > 0) {
        n = SSL_write(m_ssl, data + taken, int(std::min<qint64>(size - taken, 1 << 30)));
        if (n > 0)
            taken += n;
    }
    // Whatever is left held goes when the socket takes it (writable() waits for that); a send that failed
    // fails the write even though OpenSSL counted the records as written.
    if (!sendHeld() && m_io.error != 0) {
        setEnded(End::Failed, failureText());
        return -1;
    }
    if (taken > 0 || size <= 0)
        return taken;
    switch (SSL_get_error(m_ssl, n)) {
    case SSL_ERROR_WANT_WRITE:
        m_writer->setEnabled(true);
        return 0;
    case SSL_ERROR_WANT_READ:
        m_writeWaitsOnRead = true; // the reader is on
        return 0;
    default:
        setEnded(End::Failed, failureText());
        return -1;
    }
}

void TlsDataChannel::finishSending()
{
    if (m_phase != Phase::Open)
        return;
    m_phase = Phase::Finishing;
    continueFinishing();
}

void TlsDataChannel::continueFinishing()
{
    if (!m_closeNotifyGiven) {
        ERR_clear_error();
        const int result = SSL_shutdown(m_ssl);
        if (result < 0) {
            const int error = SSL_get_error(m_ssl, result);
            if (error == SSL_ERROR_WANT_WRITE) {
                m_writer->setEnabled(true);
                return;
            }
            if (error == SSL_ERROR_WANT_READ)
                return;
            // The close_notify could not go: the end of the stream still says the rest, and the reading after
            // it how the server took it.
        }
        ERR_clear_error();
        m_closeNotifyGiven = true;
    }
    if (!sendHeld() && m_io.error == 0)
        return; // the last records first: writable brings this back
    m_writer->setEnabled(false);
    if (m_io.error != 0) { // records the server never got: the upload is cut short, whatever it replies
        endDraining(m_io.error);
        return;
    }
    ::shutdown(m_io.fd, SHUT_WR);
    m_phase = Phase::Draining;
    // What the server still sends (TLS 1.3 session tickets, its close_notify) is dropped unread: the upload's
    // end reads the descriptor from now on.
    m_reader->setEnabled(false);
    m_uploadEnd = new UploadEnd(m_io.fd, this);
    connect(m_uploadEnd, &UploadEnd::taken, this, &TlsDataChannel::taken);
    connect(m_uploadEnd, &UploadEnd::ended, this, &TlsDataChannel::endDraining);
}

void TlsDataChannel::serverAnswered()
{
    if (m_phase == Phase::Draining)
        m_uploadEnd->serverAnswered();
}

bool TlsDataChannel::replyTimedOut()
{
    return m_phase == Phase::Draining && m_uploadEnd->replyTimedOut();
}

// The upload's end: 0 when the server took every byte, else the socket's error.
void TlsDataChannel::endDraining(int error)
{
    m_phase = Phase::Closed; // an upload's end that called has stopped itself
    m_reader->setEnabled(false);
    emit drained(error == 0 ? QString() : QString::fromLocal8Bit(::strerror(error)));
}

void TlsDataChannel::finishInBackground()
{
    disconnect();
    setParent(nullptr);
    if (m_phase == Phase::Handshake || m_phase == Phase::Closed || m_end != End::Open) {
        deleteLater();
        return;
    }
    connect(this, &TlsDataChannel::drained, this, &QObject::deleteLater);
    QTimer::singleShot(finishSeconds * 1000, this, &QObject::deleteLater);
    // Started from the event loop: this may be called from inside this object's own signal.
    if (m_phase == Phase::Open)
        QTimer::singleShot(0, this, &TlsDataChannel::finishSending);
}

void TlsDataChannel::abort()
{
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    if (m_uploadEnd)
        m_uploadEnd->stop();
    if (m_ssl && m_phase == Phase::Open && m_end == End::CloseNotify) {
        ERR_clear_error();
        SSL_shutdown(m_ssl); // ours in answer, once, if the socket takes it now
        m_io.flush();
        ERR_clear_error();
    }
    m_phase = Phase::Closed;
    if (m_io.fd >= 0)
        ::close(m_io.fd);
    m_io.fd = -1;
}

// Sends what is held; when the socket takes no more, writable comes for the rest. False while any is held.
bool TlsDataChannel::sendHeld()
{
    if (m_io.flush())
        return true;
    if (m_io.error == 0)
        m_writer->setEnabled(true);
    return false;
}

void TlsDataChannel::fail(const QString &reason)
{
    setEnded(End::Failed, reason);
    abort(); // the server learns of it at once instead of waiting on a connection nobody uses
    emit failed(reason);
}

void TlsDataChannel::setEnded(End end, const QString &error)
{
    m_end = end;
    m_error = error;
    m_reader->setEnabled(false); // nothing more is read: the owner decides what the end means
    ERR_clear_error(); // the thread's queue is shared with Qt's TLS on the control connection
}

// The socket's own error first (a reset says more than what OpenSSL made of it), then OpenSSL's.
QString TlsDataChannel::failureText() const
{
    if (m_io.error != 0)
        return QString::fromLocal8Bit(::strerror(m_io.error));
    if (const unsigned long code = ERR_peek_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        return QString::fromLatin1(text);
    }
    return m_io.eof ? tr("the server closed the connection") : tr("unknown error");
}

} // namespace ftpkit
