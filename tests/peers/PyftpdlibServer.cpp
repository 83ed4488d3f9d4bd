#include "PyftpdlibServer.h"

#include "TestCa.h"

#include <QDir>
#include <QFile>

bool PyftpdlibServer::start(const Options &options)
{
    m_options = options;
    const QString home = m_dir.filePath(QStringLiteral("home"));
    if (!m_dir.isValid() || !QDir().mkpath(home)) {
        m_errorText = QStringLiteral("cannot make the server's folders");
        return false;
    }
    QStringList common = { QStringLiteral(TQ_PEERS_DIR "/pyftpd_server.py"), QStringLiteral("--home"), home,
        QStringLiteral("--user"), account().user, QStringLiteral("--password"), account().password,
        QStringLiteral("--record"), m_dir.filePath(QStringLiteral("commands.txt")) };
    for (const QString &rule : options.refuse)
        common << QStringLiteral("--refuse") << rule;
    if (options.throttle > 0)
        common << QStringLiteral("--throttle") << QString::number(options.throttle);
    if (options.security != Security::Plain) {
        const TestCa &ca = TestCa::instance();
        if (!ca.isValid()) {
            m_errorText = ca.errorText();
            return false;
        }
        const char *const level[] = { "none", "optional", "control", "all" };
        common << QStringLiteral("--tls") << QLatin1String(level[int(options.security)]) << QStringLiteral("--cert")
               << (options.untrustedCert ? ca.untrustedCertFile() : ca.serverCertFile()) << QStringLiteral("--key")
               << (options.untrustedCert ? ca.untrustedKeyFile() : ca.serverKeyFile());
    }
    // Debian's python3 holds pyftpdlib; another python3 earlier on PATH would not.
    const bool started = m_process.start(
        QStringLiteral("/usr/bin/python3"),
        [&](quint16 port) {
            return common + QStringList { QStringLiteral("--port"), QString::number(port) };
        },
        QProcessEnvironment::systemEnvironment(), m_dir.filePath(QStringLiteral("server.log")));
    m_errorText = m_process.errorText();
    return started;
}

PeerAccount PyftpdlibServer::account() const
{
    PeerAccount account;
    account.port = m_process.port();
    account.user = m_options.user;
    account.password = m_options.password;
    account.secure = m_options.security != Security::Plain;
    account.remoteFolder = QStringLiteral("/");
    account.localFolder = m_dir.filePath(QStringLiteral("home"));
    return account;
}

QStringList PyftpdlibServer::receivedCommands() const
{
    QFile record(m_dir.filePath(QStringLiteral("commands.txt")));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
