#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

quint16 freeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool PeerProcess::start(const QString &program, const std::function<QStringList(quint16)> &arguments,
    const QProcessEnvironment &environment, const QString &logFile)
{
    stop();
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLocalPort();
        if (m_port == 0) {
            m_errorText = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        if (!m_process.start(program, arguments(m_port), environment, logFile)) {
            m_errorText = QStringLiteral("cannot start %1: %2").arg(program, m_process.process().errorString());
            return false;
        }
        switch (waitUntilAccepting()) {
        case Attempt::Ready:
            m_errorText.clear();
            return true;
        case Attempt::Exited:
            continue;
        case Attempt::TimedOut:
            stop();
            m_errorText = QStringLiteral("%1 did not accept connections on port %2").arg(program).arg(m_port);
            return false;
        }
    }
    QFile log(logFile);
    (void)log.open(QIODevice::ReadOnly); // an unreadable log leaves the reason empty
    m_errorText = QStringLiteral("%1 kept exiting at start: %2").arg(program, QString::fromLocal8Bit(log.readAll()));
    return false;
}

PeerProcess::Attempt PeerProcess::waitUntilAccepting()
{
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.finish(20))
            return Attempt::Exited;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500)) {
            probe.abort();
            // Another process may own the port: ours must still be alive to count as ready.
            return m_process.isRunning() && !m_process.finish(20) ? Attempt::Ready : Attempt::Exited;
        }
    }
    return Attempt::TimedOut;
}
