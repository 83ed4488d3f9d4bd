#pragma once

#include "ftpkit/TlsDataChannel.h"
#include "ftpkit/TransferText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

class QFileDevice;
class QTcpSocket;
class QTcpServer;

namespace ftpkit {

class UploadEnd;

// One data connection and the bytes it moves: a listing into memory, a download into a file, or an upload
// from a file. Memory stays bounded by the block size whatever the file's size.
class FTPDataConnection : public QObject
{
    Q_OBJECT

public:
    struct Security
    {
        bool enabled = false;
        TlsDataChannel::Peer peer; // the control connection's session, certificate and host name
    };

    // What moves: exactly one of them is set by the caller before the connection opens.
    struct Payload
    {
        // A listing: each block as it comes. A text back stops the transfer as a local failure and says why.
        std::function<QString(QByteArrayView)> received;
        QFileDevice *download = nullptr;
        QFileDevice *upload = nullptr;
        bool text = false; // TYPE A: convert line ends
        qint64 announcedSize = -1; // a binary download's size as SIZE reported it: fewer bytes fail it, more are kept
        qint64 total = 0; // what TransferProgress reports as the total
    };

    FTPDataConnection(const Payload &payload, qint64 blockSize, const Security &security, QObject *parent);
    ~FTPDataConnection() override;

    // Passive: connects to the control connection's peer at the port the server named.
    void connectTo(const QHostAddress &address, quint16 port);
    // Active: listens on the control connection's local address; only the server may connect.
    bool listen(const QHostAddress &localAddress, const QHostAddress &server);
    quint16 listeningPort() const;

    // An upload's bytes go only once the server has answered its command with a preliminary reply: some
    // servers open the data connection earlier and drop bytes that come before the command.
    void allowSending();
    // The server's final reply has come, and says the transfer succeeded.
    void serverAnswered();
    // The reply time-out ran out after that reply, with the data not ended (true: handled here). An upload whose
    // every byte was acknowledged ends in success, its server's end no longer awaited; one with bytes still not
    // taken fails. Anything else is left to the session (false).
    bool replyTimedOut();
    bool hasEnded() const { return m_ended; }
    bool succeeded() const { return m_ended && m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // The failure was ours (a local file, a listing beyond its limits, a peer we refused), not the connection's.
    bool failedLocally() const { return m_failedLocally; }
    // Stops at once; what has come so far stays where it was written.
    void close();
    // Closes and deletes this connection; nothing more is delivered or reported. One still in its TLS handshake
    // finishes it first (within a few seconds): vsftpd ends the whole session when a data connection's
    // handshake is cut short.
    void dispose();

signals:
    void activity(); // bytes moved: the reply timer starts again
    void progress(double done, double total, double step);
    void ended(); // the data is complete or failed: see succeeded() and failure()

private:
    void adopt(QTcpSocket *socket);
    void startEncryption();
    void onReady();
    void onReadyRead();
    void onTlsReadable();
    void onTlsEnded();
    void deliver(const char *data, qint64 size);
    void onPeerClosed();
    bool watchForReset();
    bool resetByServer() const;
    void releaseWatch();
    void onError();
    void pumpUpload();
    void pumpTlsUpload();
    bool readUploadBlock(qint64 chunk);
    qint64 unsentBytes() const;
    void closeWhenSent(); // once every byte of the upload has gone to the kernel
    void lingerOnHeld();
    void releaseHeld();
    void finishUpload(const QString &reset);
    void writeLocal(const char *data, qint64 size);
    void writeToFile(const char *data, qint64 size); // a local failure says the system's reason
    void reportProgress(qint64 step, bool final);
    void failLocally(const QString &failure);
    void finish(const QString &failure);
    void closeDisposed();

    Payload m_payload;
    qint64 m_blockSize;
    Security m_security;
    QHostAddress m_server;
    QTcpServer *m_listener = nullptr;
    QPointer<QTcpSocket> m_socket; // a clear connection, or a secure one until TLS takes its descriptor
    QPointer<TlsDataChannel> m_tls;
    NetworkToLocalText m_fromNetwork;
    LocalToNetworkText m_toNetwork;
    std::string m_converted;
    QByteArray m_block;
    QByteArrayView m_pending; // upload bytes read but not yet taken by the connection
    QElapsedTimer m_sinceProgress;
    qint64 m_done = 0;
    bool m_ready = false;
    bool m_sendingAllowed = false;
    bool m_uploadRead = false; // every byte of the local file has been handed to the socket
    bool m_closing = false;
    bool m_closeNotified = false; // the server ended its TLS stream with close_notify
    int m_held = -1; // the upload's connection, kept past Qt's close until the server has taken every byte
    int m_watched = -1; // a clear download's connection, kept past Qt's close: how it ended tells a reset
    UploadEnd *m_heldEnd = nullptr;
    bool m_ended = false;
    bool m_failedLocally = false;
    bool m_disposing = false; // waits for its handshake's end, only to close
    QString m_failure;
};

} // namespace ftpkit
