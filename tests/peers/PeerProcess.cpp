#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <signal.h>
#include <unistd.h>

quint16 freeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const QString &program, const std::function<QStringList(quint16)> &arguments,
    const QProcessEnvironment &environment, const QString &logFile)
{
    stop();
    m_logFile = logFile;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLocalPort();
        if (m_port == 0) {
            m_errorText = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment);
        m_process->setStandardOutputFile(logFile, QIODevice::Append);
        m_process->setStandardErrorFile(logFile, QIODevice::Append);
        m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process->start(program, arguments(m_port));
        if (!m_process->waitForStarted(10000)) {
            m_errorText = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
            m_process.reset();
            return false;
        }
        switch (waitUntilAccepting()) {
        case Attempt::Ready:
            m_errorText.clear();
            return true;
        case Attempt::Exited:
            m_process.reset();
            continue;
        case Attempt::TimedOut:
            stop();
            m_errorText = QStringLiteral("%1 did not accept connections on port %2").arg(program).arg(m_port);
            return false;
        }
    }
    QFile log(logFile);
    log.open(QIODevice::ReadOnly);
    m_errorText = QStringLiteral("%1 kept exiting at start: %2").arg(program, QString::fromLocal8Bit(log.readAll()));
    return false;
}

PeerProcess::Attempt PeerProcess::waitUntilAccepting()
{
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process->waitForFinished(20))
            return Attempt::Exited;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500)) {
            probe.abort();
            // Another process may own the port: ours must still be alive to count as ready.
            return m_process->state() == QProcess::Running && !m_process->waitForFinished(20) ? Attempt::Ready
                                                                                              : Attempt::Exited;
        }
    }
    return Attempt::TimedOut;
}

void PeerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        const pid_t group = static_cast<pid_t>(m_process->processId());
        ::kill(-group, SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            m_process->waitForFinished(5000);
        }
        // Session processes forked by the server may outlive it by a moment; the group goes with them.
        ::kill(-group, SIGKILL);
    }
    m_process.reset();
}

bool PeerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 PeerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}
