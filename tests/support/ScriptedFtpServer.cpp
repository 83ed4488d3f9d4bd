#include "ScriptedFtpServer.h"

#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Connections come as QSslSocket, clear until a script secures one.
class ControlServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

} // namespace

ScriptedFtpServer::ScriptedFtpServer(QObject *parent)
    : QObject(parent)
    , m_server(new ControlServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedFtpServer::onNewConnection);
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    closeKeptOpen(false);
}

bool ScriptedFtpServer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedFtpServer::port() const
{
    return m_server->serverPort();
}

void ScriptedFtpServer::expect(const QByteArray &pattern, const QByteArray &reply)
{
    expect(pattern, [reply](ScriptedFtpServer &server, const QByteArray &) { server.reply(reply); });
}

void ScriptedFtpServer::expect(const QByteArray &pattern, Handler handler)
{
    m_steps.append({ pattern, std::move(handler) });
}

void ScriptedFtpServer::answer(const QByteArray &pattern, const QByteArray &reply)
{
    answer(pattern, [reply](ScriptedFtpServer &server, const QByteArray &) { server.reply(reply); });
}

void ScriptedFtpServer::answer(const QByteArray &pattern, Handler handler)
{
    m_answers.append({ pattern, std::move(handler) });
}

void ScriptedFtpServer::scriptLogin()
{
    expect("USER *", "331 Password required.");
    expect("PASS *", "230 Logged in.");
    answer("SYST", "215 UNIX Type: L8");
    answer("PWD", "257 \"/\" is the current folder.");
    answer("TYPE *", "200 Type set.");
    answer("FEAT", "211-Features:\n UTF8\n211 End");
    answer("OPTS *", "200 OK.");
    answer("NOOP", "200 OK.");
}

bool ScriptedFtpServer::hasClient() const
{
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

void ScriptedFtpServer::reply(const QByteArray &text)
{
    if (!m_control || text.isEmpty())
        return;
    QByteArray wire;
    for (const QByteArray &line : text.split('\n'))
        wire += line + "\r\n";
    m_control->write(wire);
}

void ScriptedFtpServer::sendControl(const QByteArray &bytes)
{
    if (m_control)
        m_control->write(bytes);
}

void ScriptedFtpServer::startTls(const QString &certFile, const QString &keyFile)
{
    auto *secure = qobject_cast<QSslSocket *>(m_control.data());
    if (!secure)
        return;
    secure->setLocalCertificate(certFile);
    secure->setPrivateKey(keyFile, QSsl::Ec);
    secure->startServerEncryption();
}

void ScriptedFtpServer::secureData(const QString &certFile, const QString &keyFile)
{
    m_dataCert = certFile;
    m_dataKey = keyFile;
}

void ScriptedFtpServer::holdDataHandshake(bool hold)
{
    m_holdHandshake = hold;
    auto *secure = qobject_cast<QSslSocket *>(m_data.data());
    if (!hold && secure && secure->state() == QAbstractSocket::ConnectedState
        && secure->mode() == QSslSocket::UnencryptedMode)
        secure->startServerEncryption();
}

void ScriptedFtpServer::dropControl()
{
    if (m_control)
        m_control->disconnectFromHost();
}

void ScriptedFtpServer::resetControl()
{
    if (m_control)
        resetSocket(m_control);
}

void ScriptedFtpServer::holdControl(bool hold)
{
    m_holding = hold;
    if (!m_control)
        return;
    // Qt stops reading the socket once its own buffer holds this much (0: no limit).
    m_control->setReadBufferSize(hold ? 1 : 0);
    if (!hold)
        readControl();
}

bool ScriptedFtpServer::matches(QByteArrayView pattern, QByteArrayView command)
{
    // Simple glob, tried at every split point of "*"; scripts are short, commands may be long.
    if (pattern.isEmpty())
        return command.isEmpty();
    if (pattern.front() == '*')
        for (qsizetype skip = 0; skip <= command.size(); ++skip)
            if (matches(pattern.sliced(1), command.sliced(skip)))
                return true;
    if (pattern.front() == '*' || command.isEmpty())
        return false;
    if (pattern.front() != '?' && pattern.front() != command.front())
        return false;
    return matches(pattern.sliced(1), command.sliced(1));
}

void ScriptedFtpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        if (m_control)
            m_control->abort();
        m_control = socket;
        m_pending.clear();
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedFtpServer::onControlReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        reply(m_greeting);
        emit clientConnected();
    }
}

void ScriptedFtpServer::onControlReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (socket != m_control) {
        socket->readAll();
        return;
    }
    readControl();
}

void ScriptedFtpServer::readControl()
{
    if (m_holding || !m_control)
        return;
    const QByteArray bytes = m_control->readAll();
    m_controlBytes += bytes;
    // What was pending holds no line end: only the new bytes are searched (a line of megabytes comes in
    // many reads).
    qsizetype from = m_pending.size();
    m_pending += bytes;
    qsizetype end;
    while ((end = m_pending.indexOf('\n', from)) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        from = 0;
        if (line.endsWith('\r'))
            line.chop(1);
        handle(line);
    }
}

void ScriptedFtpServer::handle(const QByteArray &command)
{
    m_commands.append(command);
    emit commandReceived(command);
    if (!m_steps.isEmpty() && matches(m_steps.front().pattern, command)) {
        const Handler handler = m_steps.takeFirst().handler;
        handler(*this, command);
        return;
    }
    for (const Step &standing : std::as_const(m_answers)) {
        if (matches(standing.pattern, command)) {
            const Handler handler = standing.handler;
            handler(*this, command);
            return;
        }
    }
    m_unexpected.append(command);
    reply("502 Unexpected command.");
}

QByteArray ScriptedFtpServer::passiveReply(const QHostAddress &named)
{
    // A data plan scripted before the PASV stays for the new listener.
    std::unique_ptr<DataPlan> plan = std::move(m_plan);
    dropData();
    m_plan = std::move(plan);
    m_dataServer = new ControlServer(this);
    connect(m_dataServer, &QTcpServer::newConnection, this, &ScriptedFtpServer::onNewDataConnection);
    if (!m_dataServer->listen(QHostAddress::LocalHost, 0))
        return "425 Cannot open a data listener.";
    // Connections taken from the listener have its buffer, and the window it allows is set as they are made.
    if (m_dataReceiveBuffer > 0)
        ::setsockopt(static_cast<int>(m_dataServer->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &m_dataReceiveBuffer,
            sizeof m_dataReceiveBuffer);
    const quint32 address = named.toIPv4Address();
    const quint16 port = m_dataServer->serverPort();
    return QByteArray("227 Entering Passive Mode (%1,%2,%3,%4,%5,%6).")
        .replace("%1", QByteArray::number(address >> 24))
        .replace("%2", QByteArray::number((address >> 16) & 0xff))
        .replace("%3", QByteArray::number((address >> 8) & 0xff))
        .replace("%4", QByteArray::number(address & 0xff))
        .replace("%5", QByteArray::number(port >> 8))
        .replace("%6", QByteArray::number(port & 0xff));
}

QByteArray ScriptedFtpServer::extendedPassiveReply()
{
    const QByteArray passive = passiveReply();
    if (!m_dataServer || !m_dataServer->isListening())
        return passive;
    return "229 Entering Extended Passive Mode (|||" + QByteArray::number(m_dataServer->serverPort()) + "|)";
}

void ScriptedFtpServer::onNewDataConnection()
{
    while (QTcpSocket *socket = m_dataServer->nextPendingConnection()) {
        socket->setParent(this);
        ++m_dataConnections;
        if (m_data) {
            // Kept unread until the one taken is done, then reset: what a client queued behind another sees when
            // a server that takes one data connection closes its listener.
            m_waiting.append(socket);
            continue;
        }
        m_data = socket;
        m_received.clear();
        if (!m_dataCert.isEmpty()) {
            auto *secure = qobject_cast<QSslSocket *>(socket);
            secure->setLocalCertificate(m_dataCert);
            secure->setPrivateKey(m_dataKey, QSsl::Ec);
            auto secured = std::make_shared<bool>(false);
            connect(secure, &QSslSocket::encrypted, this, [this, secured] {
                *secured = true;
                if (m_plan)
                    startDataPlan();
            });
            connect(secure, &QAbstractSocket::disconnected, this, [this, secured] {
                if (m_endOnBrokenHandshake && !*secured)
                    dropControl();
            });
            if (!m_holdHandshake)
                secure->startServerEncryption();
            continue;
        }
        if (m_plan)
            startDataPlan();
    }
}

bool ScriptedFtpServer::dataReady() const
{
    if (!m_data)
        return false;
    const auto *secure = qobject_cast<const QSslSocket *>(m_data.data());
    return m_dataCert.isEmpty() || (secure && secure->isEncrypted());
}

void ScriptedFtpServer::sendData(const QByteArray &bytes, std::function<void()> done, DataEnd end)
{
    follow({ .send = true, .bytes = bytes, .end = end, .sent = std::move(done) });
}

void ScriptedFtpServer::streamData(std::function<QByteArray()> next, std::function<void()> done, int gapMs)
{
    follow({ .send = true, .next = std::move(next), .gapMs = gapMs, .sent = std::move(done) });
}

void ScriptedFtpServer::receiveData(std::function<void(const QByteArray &)> done, int holdMs)
{
    follow({ .received = std::move(done), .holdMs = holdMs });
}

void ScriptedFtpServer::receiveDataAtPace(qint64 step, int stepMs, std::function<void(const QByteArray &)> done)
{
    follow({ .received = std::move(done), .paceBytes = step, .paceMs = stepMs });
}

void ScriptedFtpServer::receiveDataKeepingItOpen(std::function<void(const QByteArray &)> done)
{
    follow({ .received = std::move(done), .keepOpen = true });
}

void ScriptedFtpServer::receiveDataThenReset(qint64 keep, std::function<void(const QByteArray &)> done)
{
    follow({ .received = std::move(done), .resetAfter = keep });
}

void ScriptedFtpServer::receiveDataAnsweringThenReset(qint64 keep, std::function<void(const QByteArray &)> done)
{
    follow({ .received = std::move(done), .resetAfter = keep, .answerBeforeReset = true });
}

void ScriptedFtpServer::receiveDataThenStop(
    qint64 keep, AfterStop after, std::function<void(const QByteArray &)> done, int resetMs)
{
    follow({ .received = std::move(done), .stopAfter = keep, .afterStop = after, .resetMs = resetMs });
}

void ScriptedFtpServer::receiveDataThenSendBack(qint64 back, std::function<void(const QByteArray &)> done)
{
    m_sentBack = 0;
    follow({ .received = std::move(done), .sendBack = back });
}

// The plan of the next data connection, begun now when the one taken is ready for it.
void ScriptedFtpServer::follow(DataPlan plan)
{
    m_plan = std::make_unique<DataPlan>(std::move(plan));
    if (dataReady())
        startDataPlan();
}

void ScriptedFtpServer::resetSocket(QTcpSocket *socket)
{
    // A zero linger time makes close() send a reset instead of an orderly end.
    const linger hard { 1, 0 };
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

void ScriptedFtpServer::resetData(QTcpSocket *socket)
{
    resetSocket(socket);
    finishData();
}

// Inside the socket's own signal: Qt lets go of its descriptor as the socket is deleted, and a second one keeps
// the connection, which nobody reads any more.
void ScriptedFtpServer::stopReading(QTcpSocket *socket)
{
    closeKeptOpen(false);
    m_keptOpen = ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    socket->setReadBufferSize(1); // until then Qt takes next to nothing more
    socket->disconnect(this);
    const bool reset = m_plan->afterStop == AfterStop::Reset;
    const int resetMs = m_plan->resetMs;
    const int kept = ++m_keptCount;
    finishData(); // the reply
    if (reset) {
        QTimer::singleShot(resetMs, this, [this, kept] {
            if (kept == m_keptCount) // not one kept since
                closeKeptOpen(true);
        });
    }
}

void ScriptedFtpServer::closeKeptOpen(bool reset)
{
    if (m_sendingBack) {
        // This may run inside the notifier's own signal: it is only switched off, and goes later.
        m_sendingBack->setEnabled(false);
        m_sendingBack->deleteLater();
    }
    if (m_keptOpen < 0)
        return;
    if (reset) {
        const linger hard { 1, 0 };
        ::setsockopt(m_keptOpen, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(m_keptOpen);
    m_keptOpen = -1;
}

// On the descriptor kept past Qt's close, which took the client's end for the end of the whole connection.
void ScriptedFtpServer::sendBack()
{
    auto *writable = new QSocketNotifier(m_keptOpen, QSocketNotifier::Write, this);
    m_sendingBack = writable;
    connect(writable, &QSocketNotifier::activated, this, [this] {
        static const QByteArray chunk(64 * 1024, 'b');
        while (m_plan && m_sentBack < m_plan->sendBack) {
            const size_t size = size_t(std::min<qint64>(chunk.size(), m_plan->sendBack - m_sentBack));
            const ssize_t n = ::send(m_keptOpen, chunk.constData(), size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                m_sentBack += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            break; // the client has gone
        }
        closeKeptOpen(false);
        finishData();
    });
}

void ScriptedFtpServer::startDataPlan()
{
    QTcpSocket *socket = m_data;
    if (m_plan->next) {
        connect(socket, &QTcpSocket::disconnected, this, &ScriptedFtpServer::finishData);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() > 0 || !m_plan || !m_plan->next)
                return;
            if (m_plan->gapMs > 0)
                QTimer::singleShot(m_plan->gapMs, socket, [this, socket] { streamNextPart(socket); });
            else
                streamNextPart(socket);
        });
        streamNextPart(socket);
        return;
    }
    if (m_plan->send) {
        if (m_plan->end == DataEnd::Reset) {
            const auto resetWhenSent = [this, socket] {
                if (socket->bytesToWrite() > 0)
                    return;
                resetData(socket);
            };
            connect(socket, &QTcpSocket::bytesWritten, this, resetWhenSent);
            socket->write(m_plan->bytes);
            if (m_plan->bytes.isEmpty())
                resetWhenSent();
            return;
        }
        connect(socket, &QTcpSocket::disconnected, this, &ScriptedFtpServer::finishData);
        if (m_plan->end == DataEnd::TcpCloseOnly) {
            auto *secure = qobject_cast<QSslSocket *>(socket);
            const auto closeWhenSent = [secure] {
                if (secure->bytesToWrite() > 0 || secure->encryptedBytesToWrite() > 0)
                    return;
                // Beneath TLS, which never learns of it: no close_notify goes out.
                ::shutdown(static_cast<int>(secure->socketDescriptor()), SHUT_WR);
            };
            connect(secure, &QSslSocket::encryptedBytesWritten, this, closeWhenSent);
            secure->write(m_plan->bytes);
            return;
        }
        socket->write(m_plan->bytes);
        socket->disconnectFromHost();
        return;
    }
    if (m_plan->paceBytes > 0) {
        // Qt takes no more from the kernel while its buffer is full: each step's read makes room for one more.
        socket->setReadBufferSize(m_plan->paceBytes);
        auto *step = new QTimer(socket);
        connect(step, &QTimer::timeout, this, [this, socket] {
            if (m_plan && socket == m_data)
                m_received += socket->read(m_plan->paceBytes);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_received += socket->readAll();
            finishData();
        });
        step->start(m_plan->paceMs);
        return;
    }
    if (m_plan->keepOpen || m_plan->sendBack > 0) { // Qt's close of its own descriptor then ends nothing
        closeKeptOpen(false);
        m_keptOpen = ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        ++m_keptCount;
    }
    if (m_plan->resetAfter >= 0)
        socket->setReadBufferSize(m_plan->resetAfter); // the rest stays unread, as with a server that stopped
    if (m_plan->stopAfter >= 0)
        socket->setReadBufferSize(m_plan->stopAfter);
    auto holding = std::make_shared<bool>(m_plan->holdMs > 0);
    const auto collect = [this, socket, holding] {
        if (*holding)
            return;
        m_received += socket->readAll();
        if (m_plan && m_plan->stopAfter >= 0 && m_received.size() >= m_plan->stopAfter) {
            stopReading(socket);
            return;
        }
        if (!m_plan || m_plan->resetAfter < 0 || m_received.size() < m_plan->resetAfter)
            return;
        if (m_plan->answerBeforeReset && m_plan->received) {
            std::exchange(m_plan->received, {})(m_received);
            // Late enough for the client to have read the reply first.
            QTimer::singleShot(100, socket, [this, socket] { resetData(socket); });
            return;
        }
        QTimer::singleShot(0, socket, [this, socket] { resetData(socket); });
    };
    connect(socket, &QTcpSocket::readyRead, this, collect);
    connect(socket, &QTcpSocket::disconnected, this, [this, collect, holding] {
        *holding = false;
        collect();
        if (m_plan && m_plan->sendBack > 0)
            sendBack();
        else
            finishData();
    });
    if (*holding) {
        socket->setReadBufferSize(1); // Qt stops reading the socket once its own buffer holds this much
        QTimer::singleShot(m_plan->holdMs, socket, [socket, holding, collect] {
            *holding = false;
            socket->setReadBufferSize(0);
            collect();
        });
    }
    collect();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        finishData();
}

void ScriptedFtpServer::streamNextPart(QTcpSocket *socket)
{
    if (!m_plan || !m_plan->next || socket != m_data)
        return;
    const QByteArray part = m_plan->next();
    if (part.isEmpty()) {
        m_plan->next = nullptr;
        socket->disconnectFromHost();
        return;
    }
    socket->write(part);
}

void ScriptedFtpServer::finishData()
{
    resetWaiting();
    if (!m_plan)
        return;
    const std::unique_ptr<DataPlan> plan = std::move(m_plan);
    if (m_data) {
        m_data->disconnect(this);
        m_data->deleteLater();
    }
    m_data = nullptr;
    if (m_dataServer)
        m_dataServer->deleteLater();
    m_dataServer = nullptr;
    if (plan->sent)
        plan->sent();
    if (plan->received)
        plan->received(m_received);
    emit dataFinished();
}

void ScriptedFtpServer::dropData()
{
    resetWaiting();
    closeKeptOpen(false);
    m_plan.reset();
    if (m_data) {
        m_data->disconnect(this);
        m_data->abort();
        m_data->deleteLater();
    }
    m_data = nullptr;
    if (m_dataServer)
        m_dataServer->deleteLater();
    m_dataServer = nullptr;
}

void ScriptedFtpServer::closeDataListener()
{
    if (m_dataServer)
        m_dataServer->close();
}

void ScriptedFtpServer::resetWaiting()
{
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_waiting, {})) {
        if (socket) {
            resetSocket(socket);
            socket->deleteLater();
        }
    }
}

QByteArray ScriptedFtpServer::listingLine(const QByteArray &name, qint64 size, bool folder)
{
    return QByteArray(folder ? "drwxr-xr-x" : "-rw-r--r--") + "   1 owner    group    "
        + QByteArray::number(size).rightJustified(10, ' ') + " Mar 14  2024 " + name + "\r\n";
}

QByteArray ScriptedFtpServer::manyEntriesListing(int count)
{
    QByteArray listing;
    listing.reserve(qsizetype(count) * 70);
    for (int i = 0; i < count; ++i)
        listing += listingLine("file" + QByteArray::number(i).rightJustified(6, '0') + ".txt", i);
    return listing;
}
