#pragma once

#include "support/StartedProcess.h"

#include <QProcess>
#include <QString>
#include <functional>

// A port on 127.0.0.1 that was free a moment ago: bound to port 0, read, and closed again.
quint16 freeLocalPort();

// One server child process on 127.0.0.1. It gets a free port; if it exits before it accepts
// connections (another process took the port meanwhile), it is started again on another port.
// Stopping it also ends the session processes it forked (see StartedProcess).
class PeerProcess
{
public:
    // arguments(port) gives the command line for a port; environment is the child's whole environment.
    // The child's output goes to logFile.
    bool start(const QString &program, const std::function<QStringList(quint16 port)> &arguments,
        const QProcessEnvironment &environment, const QString &logFile);
    void stop() { m_process.stop(); }

    bool isRunning() const { return m_process.isRunning(); }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString errorText() const { return m_errorText; }

private:
    enum class Attempt { Ready, Exited, TimedOut };
    Attempt waitUntilAccepting();

    StartedProcess m_process;
    quint16 m_port = 0;
    QString m_errorText;
};
