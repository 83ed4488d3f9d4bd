#pragma once

#include "PeerAccount.h"
#include "PeerProcess.h"

#include <QStringList>
#include <QTemporaryDir>

// vsftpd with a generated configuration. It serves the anonymous user, who may upload, make folders,
// rename and delete in the account's remote folder. Run as root (as CI runs the tests) it serves from a
// chroot as the system user "ftp" and the folder is "/files"; run by another user it serves as that user,
// without a chroot, and the folder is its real path.
// FTPS keeps vsftpd's strict defaults: TLS required for login and data, and data connections must
// resume the control connection's TLS session.
class VsftpdServer
{
public:
    enum class Security {
        Plain,
        Tls12,
        Tls13,
    };

    bool start(Security security);
    void stop() { m_process.stop(); }
    QString errorText() const { return m_errorText; }

    PeerAccount account() const;
    // Every command line the server has received so far, in order, as vsftpd's log gives them (a password
    // shows as "<password>").
    QStringList receivedCommands() const;
    qint64 pid() const { return m_process.pid(); }

private:
    bool writeFile(const QString &path, const QByteArray &text);

    QTemporaryDir m_dir;
    PeerProcess m_process;
    Security m_security = Security::Plain;
    bool m_privileged = false;
    QString m_errorText;
};
