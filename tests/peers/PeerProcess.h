#pragma once

#include "support/StartedProcess.h"

#include <QProcess>
#include <QString>
#include <functional>

// A port on 127.0.0.1 that was free a moment ago: bound to port 0, read, and closed again.
quint16 freeLocalPort();

// For the tests of the start itself: while one lives, each peer started in this process is offered this port
// first, as though another process had taken the port between freeLocalPort() and the server's bind.
class FirstPortOffered
{
public:
    explicit FirstPortOffered(quint16 port);
    ~FirstPortOffered();
    FirstPortOffered(const FirstPortOffered &) = delete;
    FirstPortOffered &operator=(const FirstPortOffered &) = delete;
};

// One server child process on 127.0.0.1. It gets a port that was free a moment ago, which another process may
// take before the server binds it; so the server counts as ready only once the kernel shows a socket
// listening on its port that the server's own process group holds (/proc/net/tcp and /proc/<pid>/fd), and no
// socket of another process listening there too. Connecting to the port would prove nothing: whoever holds
// it answers. A server that exits before it is ready, or whose port another process holds, is started again
// on another port. Stopping it also ends the session processes it forked (see StartedProcess).
class PeerProcess
{
public:
    // arguments(port) gives the command line for a port; environment is the child's whole environment.
    // The child's output goes to logFile. answers, when given, is what else must answer before the server
    // counts as ready (a unix socket of its own), asked once its port is its own.
    bool start(const QString &program, const std::function<QStringList(quint16 port)> &arguments,
        const QProcessEnvironment &environment, const QString &logFile, const std::function<bool()> &answers = {});
    void stop() { m_process.stop(); }

    bool isRunning() const { return m_process.isRunning(); }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString errorText() const { return m_errorText; }

private:
    enum class Attempt { Ready, Exited, PortTaken, TimedOut };
    Attempt waitUntilReady(const std::function<bool()> &answers);

    StartedProcess m_process;
    quint16 m_port = 0;
    QString m_errorText;
};
