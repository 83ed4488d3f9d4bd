#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

// An FTP server on 127.0.0.1 that does exactly what a test scripts, for what real servers won't do:
// odd or multi-line replies, silence, 421 at any moment, dropped data connections, a PASV reply
// naming another host, hostile listings, bytes injected before its TLS handshake, data that never
// ends. It records every command line it receives.
//
// A script is a list of steps, each matched against the next command received ("USER *", "PASV";
// "*" matches any run of characters, "?" one). Standing answers serve commands at any time, for the
// ones a test does not care to order. A command that fits neither gets "502 Unexpected command" and
// is listed in unexpected().
//
//     ScriptedFtpServer server;
//     server.expect("USER *", "331 Password required");
//     server.expect("PASS *", "230 Logged in");
//     server.answer("TYPE *", "200 Type set");
//     server.expect("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
//     server.expect("LIST*", [](ScriptedFtpServer &s, const QByteArray &) {
//         s.reply("150 Here it comes");
//         s.sendData(listing, [&s] { s.reply("226 Done"); });
//     });
class ScriptedFtpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(ScriptedFtpServer &server, const QByteArray &command)>;
    enum class DataEnd {
        Close, // an orderly close once every byte has gone
        Reset, // a reset, without an orderly close
        TcpCloseOnly, // on a secured data connection: an orderly TCP close with no TLS close_notify before it
    };

    explicit ScriptedFtpServer(QObject *parent = nullptr);
    ~ScriptedFtpServer() override;

    // Listens on a free port of 127.0.0.1.
    bool start();
    quint16 port() const;

    // Sent when a client connects; an empty greeting keeps the server silent. "220 Scripted server ready."
    // by default.
    void setGreeting(const QByteArray &reply) { m_greeting = reply; }

    void expect(const QByteArray &pattern, const QByteArray &reply);
    void expect(const QByteArray &pattern, Handler handler);
    void answer(const QByteArray &pattern, const QByteArray &reply);
    void answer(const QByteArray &pattern, Handler handler);
    // USER and PASS expected with the usual replies, SYST, PWD, TYPE, FEAT, OPTS and NOOP answered.
    void scriptLogin();

    // Sends text on the control connection, each line ended with CRLF. Empty text sends nothing (silence).
    void reply(const QByteArray &text);
    // Sends bytes on the control connection as they are, line ends and all.
    void sendControl(const QByteArray &bytes);
    // Closes the control connection, as a server does after 421.
    void dropControl();
    // Resets the control connection (no orderly close), as a server that crashed or a firewall does.
    void resetControl();
    // While held, the control connection is not read: what the client sends piles up in the kernel's buffers,
    // then in the client's own. Released, every command that came meanwhile is handled in order.
    void holdControl(bool hold);
    // Secures the control connection as the server side of TLS, with this certificate and key (PEM files),
    // as after a "234" reply to AUTH TLS.
    void startTls(const QString &certFile, const QString &keyFile);

    // Secures every data connection from now on as the server side of TLS (as after "PROT P"), with this
    // certificate and key (PEM files). The data plan starts once the handshake is done.
    void secureData(const QString &certFile, const QString &keyFile);
    // While held, a secured data connection's handshake waits: the client's hello stays unanswered.
    void holdDataHandshake(bool hold);
    // As vsftpd does: a secured data connection that ends before its handshake is done ends the session.
    void endSessionOnBrokenDataHandshake(bool end) { m_endOnBrokenHandshake = end; }

    // Opens a data listener on 127.0.0.1 and gives the 227 reply for it, naming `named` as the address
    // (the listener stays on 127.0.0.1 whatever the reply names). A data plan already given stays.
    QByteArray passiveReply(const QHostAddress &named = QHostAddress::LocalHost);
    QByteArray extendedPassiveReply();
    // On the next data connection (open already or still to come): send bytes, end the connection, then
    // call done (if given).
    void sendData(const QByteArray &bytes, std::function<void()> done = {}, DataEnd end = DataEnd::Close);
    // On the next data connection: send what next() gives, part after part, each once the one before has gone
    // and gapMs have passed; an empty part ends the connection in order. Then call done (if given), also when
    // the client closed the connection first.
    void streamData(std::function<QByteArray()> next, std::function<void()> done = {}, int gapMs = 0);
    // On the next data connection: read until the client closes it, then call done with what came. With
    // holdMs, nothing is read for that long first: the client's sends pile up until the kernel takes no more.
    // A clear connection only: Qt's TLS socket goes on taking the kernel's bytes into its TLS engine.
    void receiveData(std::function<void(const QByteArray &bytes)> done, int holdMs = 0);
    // As receiveData, but at most `step` bytes are taken every stepMs: a slow reader, whose unread bytes wait in
    // the client's kernel (with setDataReceiveBuffer, nearly all of them). A clear connection only.
    void receiveDataAtPace(qint64 step, int stepMs, std::function<void(const QByteArray &bytes)> done);
    // On the next data connection: read until at least `keep` bytes have come, then reset the connection
    // (as a server that stops reading early) and call done with what came.
    void receiveDataThenReset(qint64 keep, std::function<void(const QByteArray &bytes)> done);
    // As receiveDataThenReset, but done (the server's final reply) comes first and the reset a moment later, as
    // with a server that claims success for what it had not read.
    void receiveDataAnsweringThenReset(qint64 keep, std::function<void(const QByteArray &bytes)> done);
    // As receiveData, but the server's end of the connection stays open after the client's end, as with a
    // server that replies and never closes it, until the next data connection or dropData().
    void receiveDataKeepingItOpen(std::function<void(const QByteArray &bytes)> done);
    // What a server does once it stops reading a data connection early.
    enum class AfterStop {
        Reset, // resets it resetMs after done (by default late enough for the client to have read the reply first)
        KeepOpen, // keeps it open, unread, until the next data connection or dropData()
    };
    // On the next data connection: read until at least `keep` bytes have come, then read no more and call done
    // with what came (the server's final reply), then reset or keep the connection. What the client sent past
    // them stays in the kernel's buffers, untaken once they are full (see setDataReceiveBuffer).
    void receiveDataThenStop(
        qint64 keep, AfterStop after, std::function<void(const QByteArray &bytes)> done, int resetMs = 100);
    // On the next data connection: read until the client ends its side, then send `back` bytes on it, as many at
    // a time as the kernel takes, end it in order and call done with what came.
    void receiveDataThenSendBack(qint64 back, std::function<void(const QByteArray &bytes)> done);
    // How many bytes the last receiveDataThenSendBack has sent so far.
    qint64 bytesSentBack() const { return m_sentBack; }
    // The receive buffer (SO_RCVBUF) of data connections taken from the next PASV on; 0: the system's.
    void setDataReceiveBuffer(int bytes) { m_dataReceiveBuffer = bytes; }
    // Closes the data connection and listener now, whatever they were doing.
    void dropData();
    // Stops listening for data connections: later ones are refused, the one taken stays. (Any that came while
    // one was taken are reset once it is done.)
    void closeDataListener();

    // Every command line received, without its line end, in order.
    QList<QByteArray> commands() const { return m_commands; }
    // Every byte received on control connections, line ends included.
    QByteArray controlBytes() const { return m_controlBytes; }
    QList<QByteArray> unexpected() const { return m_unexpected; }
    bool scriptDone() const { return m_steps.isEmpty(); }
    int dataConnections() const { return m_dataConnections; }
    bool hasClient() const;

    // A Unix-style listing line for one entry.
    static QByteArray listingLine(const QByteArray &name, qint64 size = 0, bool folder = false);
    // A Unix-style listing of `count` files named file000000.txt and on.
    static QByteArray manyEntriesListing(int count);

signals:
    void clientConnected();
    void commandReceived(const QByteArray &command);
    void dataFinished();

private:
    struct Step
    {
        QByteArray pattern;
        Handler handler;
    };
    struct DataPlan
    {
        bool send = false;
        QByteArray bytes {};
        DataEnd end = DataEnd::Close;
        std::function<QByteArray()> next {}; // parts to stream, when set
        int gapMs = 0;
        std::function<void()> sent {};
        std::function<void(const QByteArray &)> received {};
        qint64 resetAfter = -1; // reset once this many bytes have come
        bool answerBeforeReset = false; // received is called before the reset, not after it
        int holdMs = 0; // nothing read for this long
        qint64 paceBytes = 0; // when set, at most this many bytes read every paceMs
        int paceMs = 0;
        bool keepOpen = false; // the server's end stays open after the client's
        qint64 stopAfter = -1; // stop reading once this many bytes have come
        AfterStop afterStop = AfterStop::Reset;
        int resetMs = 100;
        qint64 sendBack = 0; // sent once the client's side has ended
    };

    static bool matches(QByteArrayView pattern, QByteArrayView command);
    void onNewConnection();
    void onControlReadyRead();
    void readControl();
    void handle(const QByteArray &command);
    void onNewDataConnection();
    bool dataReady() const; // connected, and secured when data is
    void startDataPlan();
    void streamNextPart(QTcpSocket *socket);
    static void resetSocket(QTcpSocket *socket);
    void resetData(QTcpSocket *socket);
    void follow(DataPlan plan);
    void stopReading(QTcpSocket *socket);
    void closeKeptOpen(bool reset);
    void sendBack();
    void resetWaiting();
    void finishData();

    QTcpServer *m_server;
    QPointer<QTcpSocket> m_control;
    QByteArray m_greeting = "220 Scripted server ready.";
    QByteArray m_pending;
    bool m_holding = false;
    QList<Step> m_steps;
    QList<Step> m_answers;
    QList<QByteArray> m_commands;
    QByteArray m_controlBytes;
    QList<QByteArray> m_unexpected;

    QString m_dataCert;
    QString m_dataKey;
    bool m_holdHandshake = false;
    bool m_endOnBrokenHandshake = false;
    QPointer<QTcpServer> m_dataServer;
    QPointer<QTcpSocket> m_data;
    QList<QPointer<QTcpSocket>> m_waiting; // data connections that came while one was taken
    int m_keptOpen = -1; // a second descriptor of a data connection whose end the server never sends
    int m_keptCount = 0; // how many data connections were kept so
    QPointer<QSocketNotifier> m_sendingBack; // writes on the kept descriptor
    qint64 m_sentBack = 0;
    int m_dataReceiveBuffer = 0;
    std::unique_ptr<DataPlan> m_plan;
    QByteArray m_received;
    int m_dataConnections = 0;
};
