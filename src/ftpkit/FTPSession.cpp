#include "ftpkit/CommandText.h"
#include "ftpkit/FTPDataConnection.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPListingReader.h"
#include "ftpkit/FTPModule.h"
#include "ftpkit/FTPSocket_p.h"
#include "ftpkit/ProtocolLog.h"
#include "ftpkit/RemotePath.h"
#include "ftpkit/TlsRenegotiation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <sys/socket.h>

namespace ftpkit {

Q_LOGGING_CATEGORY(protocolLog, "tq.ftpkit", QtInfoMsg)

// A line of the protocol log, after the server it is about. A macro, as qCDebug is: the line is built only
// while the log is on.
#define PROTOCOL_LOG qCDebug(protocolLog).noquote().nospace() << logPrefix()

namespace {

// The folder named by a 257 reply: the text between the first quote and its closing quote ("" stands for ").
QString quotedPath(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open < 0)
        return QString();
    QString path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                path += QLatin1Char('"');
                ++i;
                continue;
            }
            return path;
        }
        path += text[i];
    }
    return QString();
}

// The error numbers the user sees for a broken connection, as the usual system numbers name them.
int errorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 111;
    case QAbstractSocket::RemoteHostClosedError:
        return 104;
    case QAbstractSocket::HostNotFoundError:
        return 113;
    case QAbstractSocket::SocketAccessError:
        return 13;
    case QAbstractSocket::SocketResourceError:
        return 24;
    case QAbstractSocket::SocketTimeoutError:
        return 110;
    case QAbstractSocket::NetworkError:
        return 101;
    case QAbstractSocket::AddressInUseError:
        return 98;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 95;
    default:
        return 5;
    }
}

QString refusedArgumentText()
{
    return FTPSession::tr("A name holds a line break or a NUL character; nothing was sent.");
}

bool unsafeArgument(const QString &argument)
{
    return breaksCommandLine(
        std::u16string_view(reinterpret_cast<const char16_t *>(argument.utf16()), size_t(argument.size())));
}

// Every command line goes out here. QTcpSocket::write arms the socket's write notifier and the flush disarms
// it, and under glib's event loop each of the two wakes the loop: on a clear connection with nothing queued
// the line goes straight to the kernel. What does not go at once (a full buffer, a partial send, any error)
// takes Qt's way, which then finds and reports a failure as it always has.
void writeCommand(QSslSocket &control, const QByteArray &line)
{
    qint64 sent = 0;
    if (control.mode() == QSslSocket::UnencryptedMode && control.state() == QAbstractSocket::ConnectedState
        && control.bytesToWrite() == 0) {
        const ssize_t n = ::send(
            int(control.socketDescriptor()), line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = std::max<qint64>(n, 0);
    }
    if (sent == line.size())
        return;
    control.write(line.constData() + sent, line.size() - sent);
    control.flush(); // now, not a loop turn later: every step of a small transfer waits on it
}

} // namespace

bool FTPSession::positive(const FTPResponse &reply)
{
    return reply.Code >= 200 && reply.Code < 300;
}

bool FTPSession::preliminary(const FTPResponse &reply)
{
    return reply.Code >= 100 && reply.Code < 200;
}

QString FTPSession::quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

FTPSession::Transfer::~Transfer()
{
    if (data)
        data->dispose();
}

FTPSession::FTPSession(FTPSocket *socket)
    : QObject(socket)
    , q(socket)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FTPSession::onTimeout);
}

FTPSession::~FTPSession()
{
    m_run.reset();
    m_transfer.reset();
    if (m_control)
        m_control->disconnect(this);
}

bool FTPSession::isConnected() const
{
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

void FTPSession::setTimeoutInterval(std::chrono::milliseconds interval)
{
    timeout = std::max(interval, std::chrono::milliseconds(1));
}

// ---- control connection ----

QString FTPSession::logPrefix() const
{
    return host + QLatin1Char(':') + QString::number(port) + QLatin1Char(' ');
}

QByteArray FTPSession::encode(const QString &text) const
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

QString FTPSession::decode(QByteArrayView bytes) const
{
    QStringDecoder decoder(encoding);
    return decoder(bytes);
}

void FTPSession::send(const QString &command, const QString &argument, ReplyHandler handler)
{
    if (!m_control)
        return;
    if (unsafeArgument(argument)) {
        // Never reaches the wire: the step fails as if the server had refused it.
        handler(FTPResponse { 0, refusedArgumentText() });
        return;
    }
    QString line = command;
    if (!argument.isEmpty())
        line += QLatin1Char(' ') + argument;
    m_lastCommand = command == QLatin1String("PASS") ? command : line;
    PROTOCOL_LOG << "> " << (command == QLatin1String("PASS") ? QStringLiteral("PASS ****") : line);
    m_onReply = std::move(handler);
    writeCommand(*m_control, encode(line) + "\r\n");
    startReplyTimer();
}

void FTPSession::startReplyTimer()
{
    m_timer.start(timeout);
}

void FTPSession::dataMoved()
{
    if (m_timer.isActive())
        m_timer.start(timeout);
}

void FTPSession::onControlReadyRead()
{
    if (!m_control)
        return;
    const QByteArray bytes = m_control->readAll();
    if (bytes.isEmpty())
        return;
    // Bytes alone never restart the reply timer: a server trickling a reply that never ends must time out.
    QList<FTPResponse> replies;
    const bool ok = m_reader.feed(bytes, replies);
    QPointer<QSslSocket> control = m_control;
    const quint64 readerGeneration = m_readerGeneration;
    for (const FTPResponse &reply : replies) {
        if (!control || control != m_control)
            return; // a handler closed this connection or began another
        if (readerGeneration != m_readerGeneration)
            return; // a handler dropped what was read with it
        m_lastReply = reply;
        if (protocolLog().isDebugEnabled()) {
            for (const QString &text : reply.Text.split(QLatin1Char('\r')))
                PROTOCOL_LOG << "< " << text;
        }
        if (reply.Code == 421) {
            connectionLost(FTPSocket::ClosedOn421);
            return;
        }
        if (!m_onReply)
            continue; // nothing asked: a late or unsolicited reply is not an answer to anything
        ReplyHandler handler = std::move(m_onReply);
        m_onReply = nullptr;
        if (!m_transfer && !m_aborting)
            m_timer.stop();
        handler(reply);
    }
    if (!ok && control && control == m_control) {
        PROTOCOL_LOG << "the reply is not valid FTP: " << m_reader.errorText();
        connectionLost(FTPSocket::InvalidReplies);
    }
}

void FTPSession::onControlError()
{
    if (!m_control)
        return;
    const auto error = m_control->error();
    PROTOCOL_LOG << "connection: " << m_control->errorString()
                 << (m_sslErrors.isEmpty() ? QString() : QStringLiteral(" (") + m_sslErrors + ')');
    // A server whose renegotiation was refused may end the connection before the refusal is reported.
    if (m_renegotiationRefused) {
        connectionLost(FTPSocket::RenegotiationRefused);
        return;
    }
    if (m_securing && (error == QAbstractSocket::SslHandshakeFailedError || !m_sslErrors.isEmpty())) {
        const QString reason = m_sslErrors.isEmpty() ? m_control->errorString() : m_sslErrors;
        closeConnection();
        loginFailed(FTPResponse { 0, tr("The secure connection could not be verified: %1").arg(reason) });
        return;
    }
    connectionLost(errorNumber(error));
}

void FTPSession::onTimeout()
{
    if (m_aborting) {
        finishAbort();
        return;
    }
    if (!loggingIn && !busy)
        return;
    // The reply came, the upload's bytes were not all taken: the transfer fails, the session goes on.
    if (m_transfer && m_transfer->replied && m_transfer->data && m_transfer->data->replyTimedOut())
        return;
    const QString command = m_lastCommand;
    const FTPResponse reply = m_lastReply;
    PROTOCOL_LOG << "no complete reply within " << timeout.count() << " ms";
    closeConnection();
    emit q->TimedOut(command, reply);
}

void FTPSession::resetState()
{
    m_timer.stop();
    m_onReply = nullptr;
    ++m_generation;
    m_transfer.reset();
    m_prepared.reset();
    m_run.reset();
    m_direct.reset();
    m_reader.reset();
    m_aborting = false;
    m_securing = false;
    m_renegotiationRefused = false;
    m_protectedData = false;
    m_sslErrors.clear();
    m_type = 0;
    loggingIn = false;
    loggedIn = false;
    busy = false;
}

void FTPSession::closeConnection()
{
    resetState();
    if (QSslSocket *control = m_control) {
        m_control = nullptr;
        // Not at once: this may run inside one of the socket's own signals, with its TLS backend at work.
        control->disconnect(this);
        QTimer::singleShot(0, control, [control] {
            control->abort();
            control->deleteLater();
        });
    }
}

void FTPSession::connectionLost(int number)
{
    closeConnection();
    emit q->TCPError(number);
}

void FTPSession::disconnectFromServer()
{
    resetState();
    if (QSslSocket *control = m_control) {
        m_control = nullptr;
        control->disconnect(this);
        // It lives on by itself until the QUIT has gone out, also when the socket object goes.
        control->setParent(nullptr);
        if (control->state() == QAbstractSocket::ConnectedState) {
            PROTOCOL_LOG << "> QUIT";
            writeCommand(*control, "QUIT\r\n");
        }
        // The QUIT goes out before the close; the socket goes once closed, or after a short grace.
        connect(control, &QAbstractSocket::disconnected, control, &QObject::deleteLater);
        QTimer::singleShot(2000, control, [control] {
            control->abort();
            control->deleteLater();
        });
        control->disconnectFromHost();
    }
}

// ---- login ----

void FTPSession::loginStep(const QString &detail)
{
    emit q->ProgressChange(tr("Logging In..."), detail);
}

void FTPSession::login(const QString &newHost, int newPort, const QString &user, const QString &password)
{
    disconnectFromServer();
    host = newHost;
    port = newPort;
    m_serverDir.clear();
    listedDir.clear();
    loggingIn = true;

    QPointer<FTPSocket> guard(q);
    loginStep(tr("Opening Connection"));
    if (!guard || !loggingIn)
        return;
    if (unsafeArgument(user) || unsafeArgument(password) || unsafeArgument(newHost)) {
        QTimer::singleShot(0, this, [this] { loginFailed(FTPResponse { 0, refusedArgumentText() }); });
        return;
    }

    auto *control = new QSslSocket(this);
    m_control = control;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Without session persistence the control connection has no ticket for its data connections to resume.
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A TLS 1.2 server may ask for a new handshake and present another certificate in it. Qt lets it: it ends
    // the connection only when the new certificate fails the chain check and differs from the first; one that
    // passes the chain check (another for this host, or one for another host from a trusted authority: the host
    // name is checked only after the first handshake) is taken without a word. So the connection refuses
    // renegotiation (secure()), and a server that asks for it ends the session. The data connections refuse it too.
    control->setSslConfiguration(configuration);
    control->setPeerVerifyName(host);
    connect(control, &QIODevice::readyRead, this, &FTPSession::onControlReadyRead);
    connect(control, &QAbstractSocket::errorOccurred, this, &FTPSession::onControlError);
    connect(control, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        m_sslErrors = texts.join(QStringLiteral("; "));
    });
    // Reported from inside the TLS engine's read: the session ends once it is done.
    connect(control, &QSslSocket::alertSent, this, [this](QSsl::AlertLevel, QSsl::AlertType type, const QString &) {
        if (type != QSsl::AlertType::NoRenegotiation || m_renegotiationRefused)
            return;
        m_renegotiationRefused = true;
        PROTOCOL_LOG << "the server asked to renegotiate TLS, which could bring another certificate: refused";
        QTimer::singleShot(0, this, [this, control = m_control] {
            if (control && control == m_control)
                connectionLost(FTPSocket::RenegotiationRefused);
        });
    });
    connect(control, &QSslSocket::encrypted, this, [this, user, password] {
        m_securing = false;
        PROTOCOL_LOG << "secured: " << m_control->sessionCipher().protocolString() << ' '
                     << m_control->sessionCipher().name();
        // PBSZ 0 (200 needed) and PROT P: the data connections are secured too; a server refusing PROT P over
        // this protected connection gets clear ones.
        loginStep(tr("Securing Connection"));
        send(QStringLiteral("PBSZ"), QStringLiteral("0"), [this, user, password](const FTPResponse &reply) {
            if (reply.Code != 200) {
                loginFailed(reply);
                return;
            }
            loginStep(tr("Securing Connection"));
            send(QStringLiteral("PROT"), QStringLiteral("P"), [this, user, password](const FTPResponse &reply) {
                m_protectedData = positive(reply);
                sendUser(user, password);
            });
        });
    });
    m_onReply = [this, user, password](const FTPResponse &reply) {
        if (preliminary(reply)) {
            // "120 ready in a few minutes": the greeting proper is still to come, within a time-out of its own.
            startReplyTimer();
            m_onReply = [this, user, password](
                            const FTPResponse &r) { positive(r) ? afterWelcome(user, password) : loginFailed(r); };
            return;
        }
        positive(reply) ? afterWelcome(user, password) : loginFailed(reply);
    };
    m_lastCommand.clear();
    startReplyTimer();
    PROTOCOL_LOG << "connecting";
    control->connectToHost(host, quint16(port));
}

void FTPSession::afterWelcome(const QString &user, const QString &password)
{
    if (connectionType == FTPSocket::SecuredConnection)
        secure();
    else
        sendUser(user, password);
}

void FTPSession::secure()
{
    loginStep(tr("Securing Connection"));
    send(QStringLiteral("AUTH"), QStringLiteral("TLS"), [this](const FTPResponse &reply) {
        if (reply.Code != 234) {
            // Never a silent fall back to clear text. A server without TLS may answer as to a wrong login
            // ("530 Please login with USER and PASS."): the failure says first what was refused, then what
            // the server said. Code 0, as for the kit's own reasons: the server's code stays in its reply.
            loginFailed(FTPResponse { 0,
                tr("The server refused to secure the connection (AUTH TLS), and nothing more was sent. Choose FTP "
                   "to connect without TLS, or ask the server's administrator for TLS. The server said: %1")
                    .arg(reply.Text) });
            return;
        }
        // Whatever came after the 234 came in clear, from anyone on the path: never read it as a reply.
        m_reader.reset();
        ++m_readerGeneration;
        m_securing = true;
        startReplyTimer();
        const QPointer<FTPSession> alive(this);
        if (!startClientEncryptionRefusingRenegotiation(*m_control) && alive)
            PROTOCOL_LOG << "TLS renegotiation cannot be refused on this connection";
    });
}

void FTPSession::sendUser(const QString &user, const QString &password)
{
    const QString name = user.isEmpty() ? QStringLiteral("anonymous") : user;
    const QString secret = user.isEmpty() ? anonymousPassword : password;
    loginStep(tr("Sending Username"));
    send(QStringLiteral("USER"), name, [this, secret](const FTPResponse &reply) {
        if (reply.Code == 230) {
            getDirectory();
            return;
        }
        if (reply.Code != 331) {
            loginFailed(reply);
            return;
        }
        loginStep(tr("Sending Password"));
        send(QStringLiteral("PASS"), secret, [this](const FTPResponse &reply) {
            if (reply.Code != 230 && reply.Code != 202) {
                loginFailed(reply);
                return;
            }
            getDirectory();
        });
    });
}

void FTPSession::getDirectory()
{
    loginStep(tr("Getting Directory"));
    send(QStringLiteral("PWD"), QString(), [this](const FTPResponse &reply) {
        if (positive(reply)) {
            m_serverDir = quotedPath(reply.Text);
            listedDir = m_serverDir;
        }
        loginSucceeded();
    });
}

void FTPSession::loginFailed(const FTPResponse &reply)
{
    closeConnection();
    QPointer<FTPSocket> guard(q);
    emit q->LoginFailed(reply);
    if (guard)
        emit q->OperationCompleted(FTPSocket::Operation::Login);
}

void FTPSession::loginSucceeded()
{
    loggingIn = false;
    loggedIn = true;
    m_timer.stop();
    QPointer<FTPSocket> guard(q);
    emit q->LoggedIn();
    if (guard)
        emit q->OperationCompleted(FTPSocket::Operation::Login);
}

// ---- building blocks ----

// The one folder rule: an absolute path stands as given; any other lies below the folder last listed
// (before any listing, the server's working folder; before the login told that, the root), whatever
// folder a queue left the server in.
QString FTPSession::resolve(const QString &path) const
{
    if (path.startsWith(QLatin1Char('/')))
        return cleanRemote(path);
    const QString base = !listedDir.isEmpty() ? listedDir : !m_serverDir.isEmpty() ? m_serverDir : QStringLiteral("/");
    return cleanRemote(joinRemote(base, path));
}

void FTPSession::changeDirectory(const QString &path, const QString &task, const QString &detail, const Done &done)
{
    if (path.isEmpty() || path == m_serverDir) {
        done(Outcome::success());
        return;
    }
    emit q->ProgressChange(task, detail);
    send(QStringLiteral("CWD"), path, [this, path, done](const FTPResponse &reply) {
        if (!positive(reply)) {
            done(Outcome::failed(reply));
            return;
        }
        m_serverDir = path;
        done(Outcome::success());
    });
}

void FTPSession::setType(bool text, const Done &done)
{
    const char wanted = text ? 'A' : 'I';
    if (m_type == wanted) {
        done(Outcome::success());
        return;
    }
    send(QStringLiteral("TYPE"), QString(QLatin1Char(wanted)), [this, wanted, done](const FTPResponse &reply) {
        if (!positive(reply)) {
            m_type = 0;
            done(Outcome::failed(reply));
            return;
        }
        m_type = wanted;
        done(Outcome::success());
    });
}

void FTPSession::runDataCommand(
    const QString &command, const QString &argument, std::unique_ptr<Transfer> transfer, const Done &done)
{
    if (unsafeArgument(argument)) {
        done(Outcome::failed(refusedArgumentText()));
        return;
    }
    transfer->done = done;
    m_transfer = std::move(transfer);

    FTPDataConnection::Security security;
    security.enabled = connectionType == FTPSocket::SecuredConnection && m_protectedData;
    if (security.enabled) {
        // Resume the control connection's TLS session: read its newest ticket now, not at the handshake
        // (with TLS 1.3 the usable ticket arrives after it).
        security.peer.session = m_control->sslConfiguration().sessionTicket();
        security.peer.certificate = m_control->peerCertificate().toDer();
        security.peer.name = host;
    }
    auto *data = new FTPDataConnection(m_transfer->payload, blockSize, security, this);
    m_transfer->data = data;
    connect(data, &FTPDataConnection::activity, this, &FTPSession::dataMoved);
    connect(data, &FTPDataConnection::progress, q, &FTPSocket::TransferProgress);
    connect(data, &FTPDataConnection::ended, this, &FTPSession::onDataEnded);

    const QHostAddress peer = m_control->peerAddress();
    const bool ipv6 = peer.protocol() == QAbstractSocket::IPv6Protocol && !peer.toIPv4Address();
    if (passive) {
        send(ipv6 ? QStringLiteral("EPSV") : QStringLiteral("PASV"), QString(),
            [this, command, argument, peer, ipv6](const FTPResponse &reply) {
                const QByteArray text = reply.Text.toLatin1();
                const auto port = passivePort(std::string_view(text.constData(), size_t(text.size())));
                if (!port) {
                    // A refusal speaks for itself; a "227" or "229" we cannot read would fail with no reason.
                    failTransfer(positive(reply) ? FTPResponse { 0,
                                     tr("The server's reply to %1 names no port to connect to: %2")
                                         .arg(ipv6 ? QStringLiteral("EPSV") : QStringLiteral("PASV"), reply.Text) }
                                                 : reply);
                    return;
                }
                // The address the reply names is never used: the data goes to the server we speak to.
                PROTOCOL_LOG << "data connection to port " << *port << (m_protectedData ? " (protected)" : " (clear)");
                m_transfer->data->connectTo(peer, *port);
                startDataCommand(command, argument);
            });
        return;
    }
    const QHostAddress local = m_control->localAddress();
    const QByteArray localText = local.toString().toLatin1();
    const std::optional<PortCommand> port = data->listen(local, peer)
        ? portCommand(std::string_view(localText.constData(), size_t(localText.size())), data->listeningPort())
        : std::nullopt;
    if (!port) {
        failTransfer(FTPResponse { 0, tr("No local port could be opened for the data connection.") });
        return;
    }
    PROTOCOL_LOG << "data connection awaited on port " << data->listeningPort()
                 << (m_protectedData ? " (protected)" : " (clear)");
    send(QString::fromStdString(port->command), QString::fromStdString(port->argument),
        [this, command, argument](const FTPResponse &reply) {
            if (!positive(reply)) {
                failTransfer(reply);
                return;
            }
            startDataCommand(command, argument);
        });
}

void FTPSession::startDataCommand(const QString &command, const QString &argument)
{
    send(command, argument, [this](const FTPResponse &reply) { onTransferReply(reply); });
}

void FTPSession::onTransferReply(const FTPResponse &reply)
{
    if (!m_transfer)
        return;
    if (preliminary(reply)) {
        m_onReply = [this](const FTPResponse &r) { onTransferReply(r); };
        // The first one gives the final reply a full time-out; more of them only say "wait" again.
        if (!std::exchange(m_transfer->opened, true))
            startReplyTimer();
        if (m_transfer->data)
            m_transfer->data->allowSending();
        return;
    }
    m_transfer->replied = true;
    m_transfer->finalReply = reply;
    if (!positive(reply) || !m_transfer->data || m_transfer->data->hasEnded()) {
        completeTransfer();
        return;
    }
    startReplyTimer(); // the reply has come; the end of the data is still awaited
    m_transfer->data->serverAnswered(); // last: it may end the transfer
}

void FTPSession::onDataEnded()
{
    if (!m_transfer || !m_transfer->data)
        return;
    if (m_transfer->replied)
        completeTransfer();
    // Otherwise the final reply is still to come: a transfer ends only when both have.
}

// The transfer ends before its data command went out: the reply that refused a step, or the kit's own text.
void FTPSession::failTransfer(const FTPResponse &reply)
{
    if (!m_transfer)
        return;
    m_transfer->replied = true;
    m_transfer->finalReply = reply;
    completeTransfer();
}

void FTPSession::completeTransfer()
{
    if (!m_transfer)
        return;
    std::unique_ptr<Transfer> transfer = std::move(m_transfer);
    m_timer.stop();
    Outcome outcome;
    if (transfer->data && transfer->data->failedLocally()) {
        // Whatever the server answered to a connection we closed, the cause was here.
        outcome = Outcome::failed(transfer->data->failure());
    } else if (!positive(transfer->finalReply)) {
        outcome = Outcome::failed(transfer->finalReply);
    } else if (transfer->data && !transfer->data->succeeded()) {
        outcome = Outcome::failed(transfer->data->failure());
    }
    if (transfer->downloadTarget) {
        if (outcome.ok) {
            if (!transfer->downloadTarget->commit())
                outcome = Outcome::failed(
                    tr("The downloaded file could not be saved: %1").arg(transfer->downloadTarget->errorString()));
        }
        if (!outcome.ok)
            transfer->downloadTarget->discard(); // the temporary file goes, the target stays as it was
        transfer->downloadTarget.reset();
    }
    if (!outcome.ok)
        PROTOCOL_LOG << "transfer failed: " << outcome.text();
    Done done = std::move(transfer->done);
    transfer.reset();
    done(outcome);
}

bool FTPSession::report(const QString &task, const QString &detail)
{
    const quint64 generation = m_generation;
    QPointer<FTPSocket> guard(q);
    emit q->ProgressChange(task, detail);
    return guard && generation == m_generation;
}

void FTPSession::listInto(const QString &path, bool allFiles, const QString &task,
    const std::function<void(const Outcome &, const FTPListing &)> &done)
{
    const QString name = lastPart(path);
    if (!report(task, name.isEmpty() ? tr("Transferring List") : tr("Transferring %1").arg(quoted(name))))
        return;
    FTPListingReader::ToUtf8 toUtf8;
    if (encoding != QStringConverter::Utf8) {
        // Whole lines only come to it: a decoder per block loses nothing.
        toUtf8 = [this](QByteArrayView lines) { return decode(lines).toUtf8(); };
    }
    auto reader = std::make_shared<FTPListingReader>(path, QDateTime::currentDateTime(), std::move(toUtf8));
    auto transfer = std::make_unique<Transfer>();
    transfer->payload.received
        = [reader](QByteArrayView bytes) { return reader->add(bytes) ? QString() : reader->errorText(); };
    runDataCommand(QStringLiteral("LIST"), allFiles ? QStringLiteral("-a") : QString(), std::move(transfer),
        [reader, done](const Outcome &outcome) {
            if (!outcome.ok) {
                done(outcome, FTPListing());
                return;
            }
            done(outcome, reader->finish());
        });
}

// The opening steps of a file transfer, its local file already open: the remote folder, then the type.
// The transfer waits in m_prepared meanwhile, so an abort or a lost connection closes its file.
void FTPSession::prepareTransfer(std::unique_ptr<Transfer> transfer, const QString &remotePath, bool text,
    const QString &task, const Done &done, const std::function<void()> &then)
{
    m_prepared = std::move(transfer);
    changeDirectory(ParentDirectory(remotePath), task, tr("Changing Directories"), [=, this](const Outcome &outcome) {
        if (!outcome.ok) {
            m_prepared.reset();
            done(outcome);
            return;
        }
        setType(text, [=, this](const Outcome &outcome) {
            if (!outcome.ok) {
                m_prepared.reset();
                done(outcome);
                return;
            }
            then();
        });
    });
}

void FTPSession::getFile(const QString &remotePath, const QString &localPath, bool text, const Done &done,
    bool privateCopy, Replacing replacing)
{
    const QString name = lastPart(remotePath);
    const QString task = tr("Downloading File...");
    auto transfer = std::make_unique<Transfer>();
    transfer->downloadTarget = std::make_unique<FTPDownloadTarget>(localPath, privateCopy, replacing);
    if (name.isEmpty() || !transfer->downloadTarget->open()) {
        done(Outcome::failed(
            tr("The local file %1 could not be created: %2").arg(localPath, transfer->downloadTarget->errorString())));
        return;
    }
    prepareTransfer(std::move(transfer), remotePath, text, task, done, [=, this] {
        send(QStringLiteral("SIZE"), name, [=, this](const FTPResponse &reply) {
            bool known = false;
            const qint64 size = reply.Code == 213 ? reply.Text.mid(4).trimmed().toLongLong(&known) : -1;
            if (!m_prepared || !report(task, tr("Transferring %1").arg(quoted(name))))
                return;
            std::unique_ptr<Transfer> prepared = std::move(m_prepared);
            prepared->payload.download = prepared->downloadTarget->device();
            prepared->payload.text = text;
            prepared->payload.announcedSize = known && !text ? size : -1;
            prepared->payload.total = known ? size : 0;
            runDataCommand(QStringLiteral("RETR"), name, std::move(prepared), done);
        });
    });
}

void FTPSession::putFile(const QString &localPath, const QString &remotePath, bool text, const Done &done)
{
    const QString name = lastPart(remotePath);
    const QString task = tr("Uploading File...");
    auto transfer = std::make_unique<Transfer>();
    transfer->uploadFile = std::make_unique<QFile>(localPath);
    if (name.isEmpty() || !transfer->uploadFile->open(QIODevice::ReadOnly)) {
        done(Outcome::failed(
            tr("The local file %1 could not be read: %2").arg(localPath, transfer->uploadFile->errorString())));
        return;
    }
    prepareTransfer(std::move(transfer), remotePath, text, task, done, [=, this] {
        if (!m_prepared || !report(task, tr("Transferring %1").arg(quoted(name))))
            return;
        std::unique_ptr<Transfer> prepared = std::move(m_prepared);
        prepared->payload.upload = prepared->uploadFile.get();
        prepared->payload.text = text;
        prepared->payload.total = prepared->uploadFile->size();
        runDataCommand(QStringLiteral("STOR"), name, std::move(prepared), done);
    });
}

// ---- direct operations ----

bool FTPSession::takeRequest()
{
    if (!loggedIn || loggingIn || busy || !isConnected())
        return false;
    busy = true;
    return true;
}

// The opening steps of every direct operation: the request is taken only when logged in and idle; then a
// missing name (when missingText says so) or one that would break its command line refuses it, with the
// events after this call has returned.
bool FTPSession::beginDirect(FTPSocket::Operation operation, const QStringList &names, const QString &missingText)
{
    if (!takeRequest())
        return false;
    m_direct = operation;
    const auto refused = [&](const QString &text) {
        refuseLater(operation, text);
        return false;
    };
    if (!missingText.isEmpty()
        && std::any_of(names.begin(), names.end(), [](const QString &name) { return name.isEmpty(); }))
        return refused(missingText);
    if (std::any_of(names.begin(), names.end(), unsafeArgument))
        return refused(refusedArgumentText());
    return true;
}

void FTPSession::refuseLater(FTPSocket::Operation operation, const QString &text)
{
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, operation, text, generation] {
        if (busy && generation == m_generation && m_direct == operation)
            protocolError(operation, Outcome::failed(text));
    });
}

void FTPSession::finishDirect(FTPSocket::Operation operation, const std::function<void()> &emitOwn)
{
    busy = false;
    m_direct.reset();
    m_prepared.reset();
    m_timer.stop();
    QPointer<FTPSocket> guard(q);
    emitOwn();
    if (guard)
        emit q->OperationCompleted(operation);
}

void FTPSession::protocolError(FTPSocket::Operation operation, const Outcome &outcome)
{
    const FTPResponse reply = outcome.reply;
    finishDirect(operation, [this, reply] { emit q->ProtocolError(reply); });
}

void FTPSession::listFiles(
    const std::optional<QString> &path, bool allFiles, const QString &fileWhenNoFolder, Replacing replacing)
{
    const auto operation = FTPSocket::Operation::List;
    if (!beginDirect(operation, path ? QStringList { *path } : QStringList()))
        return;
    const QString target = path && !path->isEmpty() ? resolve(*path) : m_serverDir;
    const QString task = tr("Listing...");
    changeDirectory(target, task, tr("Changing Directories"), [=, this](const Outcome &outcome) {
        if (!outcome.ok && !fileWhenNoFolder.isEmpty() && path) {
            // A link to a file: the server says so by refusing to change into it.
            m_direct = FTPSocket::Operation::Download;
            downloadDirect(*path, target, fileWhenNoFolder, false, false, replacing);
            return;
        }
        if (!outcome.ok) {
            protocolError(operation, outcome);
            return;
        }
        listInto(target, allFiles, task, [=, this](const Outcome &outcome, const FTPListing &listing) {
            if (!outcome.ok) {
                protocolError(operation, outcome);
                return;
            }
            listedDir = target;
            finishDirect(operation, [&] { emit q->ListReceived(listing, allFiles); });
        });
    });
}

void FTPSession::createDirectory(const QString &name)
{
    const auto operation = FTPSocket::Operation::CreateDirectory;
    if (!beginDirect(operation, { name }, tr("No folder name was given.")))
        return;
    const QString path = resolve(name);
    if (!report(tr("Creating New Directory..."), tr("Creating %1").arg(quoted(name))))
        return;
    send(QStringLiteral("MKD"), path, [=, this](const FTPResponse &reply) {
        if (!positive(reply)) {
            protocolError(operation, Outcome::failed(reply));
            return;
        }
        finishDirect(operation, [&] { emit q->DirectoryCreated(path); });
    });
}

void FTPSession::rename(const QString &from, const QString &to)
{
    const auto operation = FTPSocket::Operation::Rename;
    if (!beginDirect(operation, { from, to }, tr("No name was given.")))
        return;
    const QString fromPath = resolve(from);
    const QString toPath = resolve(to);
    const QString task = tr("Renaming Item...");
    if (!report(task, tr("Renaming From %1").arg(quoted(from))))
        return;
    send(QStringLiteral("RNFR"), fromPath, [=, this](const FTPResponse &reply) {
        if (reply.Code != 350) {
            protocolError(operation, Outcome::failed(reply));
            return;
        }
        if (!report(task, tr("Renaming To %1").arg(quoted(to))))
            return;
        send(QStringLiteral("RNTO"), toPath, [=, this](const FTPResponse &reply) {
            if (!positive(reply)) {
                protocolError(operation, Outcome::failed(reply));
                return;
            }
            finishDirect(operation, [&] { emit q->RenameSuccess(from, to); });
        });
    });
}

void FTPSession::downloadFile(
    const QString &remotePath, const QString &localFile, bool customMode, bool isText, Replacing replacing)
{
    if (beginDirect(FTPSocket::Operation::Download, { remotePath }))
        downloadDirect(remotePath, resolve(remotePath), localFile, customMode, isText, replacing);
}

void FTPSession::downloadDirect(const QString &remotePath, const QString &resolved, const QString &localFile,
    bool customMode, bool isText, Replacing replacing)
{
    const auto operation = FTPSocket::Operation::Download;
    const bool text = customMode ? isText : IsTextTransfer(lastPart(remotePath));
    getFile(
        resolved, localFile, text,
        [=, this](const Outcome &outcome) {
            if (!outcome.ok) {
                protocolError(operation, outcome);
                return;
            }
            finishDirect(operation,
                [&] { emit q->FileComplete(remotePath, localFile, QString(), customMode, text, false, false); });
        },
        false, replacing);
}

// ---- abort ----

void FTPSession::abort(bool clearQueue)
{
    if (loggingIn) {
        disconnectFromServer();
        emit q->AbortSuccess();
        return;
    }
    if (!busy) {
        emit q->AbortSuccess();
        return;
    }
    if (m_aborting)
        return;
    ++m_generation;
    m_abortKeepsQueue = !clearQueue && m_run;
    // Closing the data connection stops the transfer; an unfinished download leaves its target as it was.
    m_transfer.reset();
    m_prepared.reset();
    if (!m_onReply) {
        finishAbort();
        return;
    }
    // The answer to the command in flight (a late 426 or 226 included) must not be taken for the next one's.
    m_aborting = true;
    m_onReply = [this](const FTPResponse &reply) { onAbortReply(reply); };
    startReplyTimer();
}

void FTPSession::onAbortReply(const FTPResponse &reply)
{
    if (preliminary(reply)) {
        m_onReply = [this](const FTPResponse &r) { onAbortReply(r); };
        return;
    }
    finishAbort();
}

void FTPSession::finishAbort()
{
    m_aborting = false;
    m_timer.stop();
    m_onReply = nullptr;
    m_transfer.reset();
    m_prepared.reset();
    QPointer<FTPSocket> guard(q);
    if (m_abortKeepsQueue && m_run) {
        m_run->tasks.clear();
        m_run->asking.reset();
        m_run->failure = tr("The transfer was aborted.");
        emit q->AbortSuccess();
        if (guard && m_run)
            runNextTask();
        return;
    }
    m_run.reset();
    m_direct.reset();
    busy = false;
    emit q->AbortSuccess();
}

} // namespace ftpkit
