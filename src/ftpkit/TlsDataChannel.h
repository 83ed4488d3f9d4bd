#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

class QSocketNotifier;
struct bio_st;
struct ssl_st;

namespace ftpkit {

class UploadEnd;

// TLS on a data connection's descriptor, OpenSSL driven directly: records are encrypted straight into the
// kernel's buffer and decrypted out of it. Qt's TLS socket passed every byte through three buffers of its own
// on the way, which made TLS transfers cost more CPU than the bytes' encryption itself.
//
// The peer is trusted only if it presents the very certificate the control connection verified (or resumes
// that connection's session, which carries it): the data connection goes to the same server, and a host
// name or chain check here could only be weaker than that.
class TlsDataChannel : public QObject
{
    Q_OBJECT

public:
    struct Peer
    {
        QByteArray session; // the control connection's TLS session (DER) to resume; servers may require it
        QByteArray certificate; // the control connection's verified certificate (DER)
        QString name; // the server's host name, sent as SNI
    };

    enum class End { Open, CloseNotify, NoCloseNotify, Failed };

    // Takes the connected, non-blocking descriptor; it is closed with this object.
    TlsDataChannel(int descriptor, const Peer &peer, QObject *parent);
    ~TlsDataChannel() override;

    void start(); // the handshake: secured() or failed()

    // > 0: bytes read; 0: nothing more now, readable() comes again; -1: the stream has ended: see end().
    qint64 read(char *data, qint64 max);
    // Bytes taken (perhaps fewer than given); 0: none now, writable() comes; -1: failed, see errorString().
    qint64 write(const char *data, qint64 size);
    // writable() comes once the connection takes more.
    void awaitWritable();
    // readable() comes again, on the next turn of the event loop when OpenSSL already holds bytes (which no
    // notifier announces), else when more arrive.
    void awaitReadable();
    End end() const { return m_end; }
    QString errorString() const { return m_error; }
    // The handshake failed because we refused the peer, not because the connection or the server failed.
    bool refusedPeer() const { return m_refusedPeer; }
    int descriptor() const { return m_io.fd; }

    // Sends close_notify and the end of the stream, then waits until the server has taken every byte and
    // closed (or serverAnswered()), or reset the connection: drained() says how (UploadEnd).
    void finishSending();
    // The server has replied that it has the upload: after finishSending() has sent our end, drained() comes once
    // every byte is acknowledged and the server has ended its side, or has not within a short wait (UploadEnd);
    // a reset fails it.
    void serverAnswered();
    // The reply time-out ran out after that reply: true when only the server's end was awaited, which then ends
    // in success (drained() has come).
    bool replyTimedOut();
    // An upload stopped midway still ends in order: this object lets go of its parent, finishes sending and
    // deletes itself once the server has closed (or after a few seconds).
    void finishInBackground();
    // Closes the connection at once (answering a close_notify that came with ours).
    void abort();

signals:
    void secured();
    void failed(const QString &reason);
    void readable();
    void writable();
    // After finishSending(): empty when the server took every byte and closed in order, or answered; else what
    // the reset said.
    void drained(const QString &failure);
    void taken(); // after finishSending(): the server took more of what was sent

private:
    enum class Phase { Handshake, Open, Finishing, Draining, Closed };

    // The descriptor's I/O for OpenSSL's calls on it. Records are gathered and sent several at a time: on
    // loopback above all, a send of one 16 KiB record costs the kernel nearly as much as one of four.
    struct Io
    {
        int fd = -1;
        int error = 0; // errno of a failed send or recv
        bool eof = false;
        std::vector<char> held; // records taken from OpenSSL, not yet sent: held[sent..]
        size_t sent = 0;

        size_t heldBytes() const { return held.size() - sent; }
        // Sends what is held; true once nothing is (false too after a failed send: see error).
        bool flush();
    };

    void onReadable();
    void onWritable();
    void handshake();
    bool presentsTheControlCertificate() const;
    bool sendHeld();
    void continueFinishing();
    void endDraining(int error);
    void fail(const QString &reason);
    void setEnded(End end, const QString &error = QString());
    QString failureText() const;
    static int bioWrite(bio_st *bio, const char *data, int size);
    static int bioRead(bio_st *bio, char *data, int size);
    static long bioControl(bio_st *bio, int command, long, void *);
    static bio_st *newBio(TlsDataChannel::Io *io);

    Peer m_peer;
    ssl_st *m_ssl = nullptr;
    Io m_io;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    UploadEnd *m_uploadEnd = nullptr; // once our end has gone
    Phase m_phase = Phase::Handshake;
    // A read or write that OpenSSL could not finish until the socket is ready the other way (a key update,
    // a renegotiation): that readiness resumes it.
    bool m_readWaitsOnWrite = false;
    bool m_writeWaitsOnRead = false;
    bool m_closeNotifyGiven = false;
    bool m_refusedPeer = false;
    End m_end = End::Open;
    QString m_error;
};

} // namespace ftpkit
