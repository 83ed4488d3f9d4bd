#include "PeerProcess.h"

#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <unistd.h>

namespace {

quint16 firstPort = 0;

// The inodes of the sockets listening on a port, on any address: a listener on the wildcard address, IPv4 or
// IPv6, takes 127.0.0.1's connections as well.
QSet<quint64> listenersOn(quint16 port)
{
    QSet<quint64> inodes;
    for (const QString &table : { QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6") }) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // After a heading, one socket a line: "0: 0100007F:1F90 00000000:0000 0A ... 0 0 48213 ...", its local
        // address and port, the remote one, the state (0A: listening), queues, timers, uid, timeout, inode.
        file.readLine();
        for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A")
                continue;
            bool isPort = false;
            const QByteArray &local = fields[1];
            if (local.mid(local.lastIndexOf(':') + 1).toUShort(&isPort, 16) == port && isPort)
                inodes.insert(fields[9].toULongLong());
        }
    }
    return inodes;
}

// The inodes of the sockets the processes of a group hold.
QSet<quint64> socketsOfGroup(pid_t group)
{
    QSet<quint64> inodes;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool isPid = false;
        const pid_t pid = name.toInt(&isPid);
        if (!isPid || ::getpgid(pid) != group)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64];
            const ssize_t length = ::readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target);
            const QByteArray link(target, length > 0 ? length : 0);
            // "socket:[48213]"
            if (link.startsWith("socket:[") && link.endsWith(']'))
                inodes.insert(link.mid(8, link.size() - 9).toULongLong());
        }
    }
    return inodes;
}

enum class Holder { Nobody, Server, Another };

// Who listens on the port: nobody yet, the server's process group alone, or another process, beside the
// server or not.
Holder holderOf(quint16 port, pid_t group)
{
    const QSet<quint64> listeners = listenersOn(port);
    if (listeners.isEmpty())
        return Holder::Nobody;
    return socketsOfGroup(group).contains(listeners) ? Holder::Server : Holder::Another;
}

} // namespace

FirstPortOffered::FirstPortOffered(quint16 port)
{
    firstPort = port;
}

FirstPortOffered::~FirstPortOffered()
{
    firstPort = 0;
}

quint16 freeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool PeerProcess::start(const QString &program, const std::function<QStringList(quint16)> &arguments,
    const QProcessEnvironment &environment, const QString &logFile, const std::function<bool()> &answers)
{
    stop();
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = attempt == 0 && firstPort != 0 ? firstPort : freeLocalPort();
        if (m_port == 0) {
            m_errorText = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        if (!m_process.start(program, arguments(m_port), environment, logFile)) {
            m_errorText = QStringLiteral("cannot start %1: %2").arg(program, m_process.process().errorString());
            return false;
        }
        switch (waitUntilReady(answers)) {
        case Attempt::Ready:
            m_errorText.clear();
            return true;
        case Attempt::Exited:
        case Attempt::PortTaken:
            stop();
            continue;
        case Attempt::TimedOut:
            stop();
            m_errorText = QStringLiteral("%1 was not ready on port %2 in time").arg(program).arg(m_port);
            return false;
        }
    }
    QFile log(logFile);
    (void)log.open(QIODevice::ReadOnly); // an unreadable log leaves the reason empty
    m_errorText = QStringLiteral("%1 found no port of its own in 5 tries: %2")
                      .arg(program, QString::fromLocal8Bit(log.readAll()));
    return false;
}

PeerProcess::Attempt PeerProcess::waitUntilReady(const std::function<bool()> &answers)
{
    const pid_t group = pid_t(m_process.processId());
    const QDeadlineTimer deadline(waitBound(15000));
    while (!deadline.hasExpired()) {
        if (m_process.finish(20))
            return Attempt::Exited;
        switch (holderOf(m_port, group)) {
        case Holder::Nobody:
            break;
        case Holder::Another:
            return Attempt::PortTaken;
        case Holder::Server:
            if (!answers || answers())
                return Attempt::Ready;
            break;
        }
    }
    return Attempt::TimedOut;
}
