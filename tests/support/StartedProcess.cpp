#include "support/StartedProcess.h"

#include <QDeadlineTimer>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

bool StartedProcess::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
    const QString &logFile)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    if (!logFile.isEmpty()) {
        m_process->setStandardOutputFile(logFile, QIODevice::Append);
        m_process->setStandardErrorFile(logFile, QIODevice::Append);
    }
    const pid_t parent = ::getpid();
    m_process->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent died before the line above took effect: nothing would end this child.
        if (::getppid() != parent)
            ::_exit(1);
    });
    m_process->start(program, arguments);
    return m_process->waitForStarted(10000);
}

QByteArray StartedProcess::firstLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(100);
    return m_process->canReadLine() ? m_process->readLine().trimmed() : QByteArray();
}

bool StartedProcess::waitForLine(const QByteArray &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray next = firstLine(int(deadline.remainingTime()));
        if (next == line)
            return true;
        if (next.isEmpty() && !m_process->canReadLine())
            return false;
    }
    return false;
}

void StartedProcess::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(m_process->processId());
    ::kill(-group, SIGTERM);
    if (!m_process->waitForFinished(5000)) {
        ::kill(-group, SIGKILL);
        m_process->waitForFinished(5000);
    }
    ::kill(-group, SIGKILL);
}

QByteArray runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? tool.readAllStandardOutput()
                                                                             : QByteArray();
}
