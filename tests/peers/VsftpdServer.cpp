#include "VsftpdServer.h"

#include "TestCa.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <pwd.h>
#include <unistd.h>

namespace {

// The anonymous user's name on Debian; vsftpd runs anonymous sessions as this account.
const char *const anonymousAccount = "ftp";

void giveToAnonymous(const QString &path)
{
    const passwd *owner = ::getpwnam(anonymousAccount);
    if (!owner)
        return;
    const auto chownOne = [&](const QString &one) {
        // A test tree handed over must be the server's to change; failures show in the test itself.
        [[maybe_unused]] int ignored = ::lchown(QFile::encodeName(one).constData(), owner->pw_uid, owner->pw_gid);
    };
    chownOne(path);
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        chownOne(it.next());
}

} // namespace

bool VsftpdServer::writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        return true;
    m_errorText = QStringLiteral("cannot write %1").arg(path);
    return false;
}

bool VsftpdServer::start(Security security)
{
    m_security = security;
    m_privileged = ::geteuid() == 0;
    if (m_privileged && !::getpwnam(anonymousAccount)) {
        m_errorText = QStringLiteral("no system user \"ftp\" (the vsftpd package makes it)");
        return false;
    }
    const QString root = m_dir.filePath(QStringLiteral("root"));
    const QString files = root + QStringLiteral("/files");
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    if (!m_dir.isValid() || !QDir().mkpath(files) || !QDir().mkpath(empty)) {
        m_errorText = QStringLiteral("cannot make the server's folders");
        return false;
    }
    // vsftpd refuses an anonymous root its user could write to; the writable folder sits inside it.
    const auto rwxr_xr_x = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(root, rwxr_xr_x);
    QFile::setPermissions(empty, rwxr_xr_x);
    if (m_privileged)
        giveToAnonymous(files);

    QByteArray config = "listen=YES\n"
                        "listen_ipv6=NO\n"
                        "listen_address=127.0.0.1\n"
                        "background=NO\n"
                        "anonymous_enable=YES\n"
                        "local_enable=NO\n"
                        "write_enable=YES\n"
                        "anon_upload_enable=YES\n"
                        "anon_mkdir_write_enable=YES\n"
                        "anon_other_write_enable=YES\n"
                        "anon_world_readable_only=NO\n"
                        "anon_umask=022\n"
                        "pasv_enable=YES\n"
                        "pasv_address=127.0.0.1\n"
                        "port_enable=YES\n"
                        "connect_from_port_20=NO\n"
                        "seccomp_sandbox=NO\n"
                        // Every command and reply in vsftpd's own log, for receivedCommands().
                        "xferlog_enable=YES\n"
                        "xferlog_std_format=NO\n"
                        "log_ftp_protocol=YES\n"
                        "dirmessage_enable=NO\n";
    config += "anon_root=" + QFile::encodeName(root) + "\n";
    // Without root there is no chroot and no change of user: sessions run as the test's own user and
    // see the real paths.
    if (!m_privileged)
        config += "run_as_launching_user=YES\n";
    config += "secure_chroot_dir=" + QFile::encodeName(empty) + "\n";
    config += "vsftpd_log_file=" + QFile::encodeName(m_dir.filePath(QStringLiteral("vsftpd.log"))) + "\n";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (security != Security::Plain) {
        const TestCa &ca = TestCa::instance();
        if (!ca.isValid()) {
            m_errorText = ca.errorText();
            return false;
        }
        // The anonymous forms of vsftpd's defaults for local users: TLS for login and data, session reuse.
        config += "ssl_enable=YES\n"
                  "allow_anon_ssl=YES\n"
                  "force_anon_logins_ssl=YES\n"
                  "force_anon_data_ssl=YES\n"
                  "require_ssl_reuse=YES\n";
        config += "rsa_cert_file=" + QFile::encodeName(ca.serverCertFile()) + "\n";
        config += "rsa_private_key_file=" + QFile::encodeName(ca.serverKeyFile()) + "\n";
        // vsftpd has no switch for TLS 1.2 or 1.3, so OpenSSL's own configuration pins the version.
        // Its default cipher list (DES-CBC3-SHA) is gone from OpenSSL 3, so TLS 1.2 needs another.
        QByteArray tlsLimit;
        if (security == Security::Tls12) {
            config += "ssl_ciphers=HIGH\n";
            tlsLimit = "MinProtocol = TLSv1.2\nMaxProtocol = TLSv1.2\n";
        } else {
            tlsLimit = "MinProtocol = TLSv1.3\n";
        }
        const QString opensslConf = m_dir.filePath(QStringLiteral("openssl.cnf"));
        if (!writeFile(opensslConf,
                "openssl_conf = tq_conf\n[tq_conf]\nssl_conf = tq_ssl\n[tq_ssl]\n"
                "system_default = tq_tls\n[tq_tls]\n"
                    + tlsLimit))
            return false;
        environment.insert(QStringLiteral("OPENSSL_CONF"), opensslConf);
    }

    const QString configBase = m_dir.filePath(QStringLiteral("vsftpd.conf"));
    const bool started = m_process.start(
        QStringLiteral("/usr/sbin/vsftpd"),
        [&](quint16 port) {
            const QString configFile = configBase + QLatin1Char('.') + QString::number(port);
            writeFile(configFile, config + "listen_port=" + QByteArray::number(port) + "\n");
            return QStringList { configFile };
        },
        environment, m_dir.filePath(QStringLiteral("output.log")));
    if (!started)
        m_errorText = m_process.errorText();
    return started;
}

QStringList VsftpdServer::receivedCommands() const
{
    QFile log(m_dir.filePath(QStringLiteral("vsftpd.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Lines such as: ... [pid 12] FTP command: Client "127.0.0.1", "USER anonymous"
    static const QRegularExpression command(QStringLiteral(R"re(FTP command: Client "[^"]*", "(.*)"$)re"));
    QStringList commands;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = command.match(line.trimmed());
        if (match.hasMatch())
            commands << match.captured(1);
    }
    return commands;
}

PeerAccount VsftpdServer::account() const
{
    PeerAccount account;
    account.port = m_process.port();
    account.user = QStringLiteral("anonymous");
    account.password = QStringLiteral("tester@example.invalid");
    account.secure = m_security != Security::Plain;
    account.localFolder = m_dir.filePath(QStringLiteral("root/files"));
    account.remoteFolder = m_privileged ? QStringLiteral("/files") : account.localFolder;
    if (m_privileged)
        account.handOver = giveToAnonymous;
    return account;
}
