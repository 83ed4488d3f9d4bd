#pragma once

#include "PeerAccount.h"
#include "PeerProcess.h"

#include <QTemporaryDir>

// vsftpd with a generated configuration. It serves the anonymous user from a chroot (which needs
// root, as CI runs the tests), who may upload, make folders, rename and delete in "/files".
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
    qint64 pid() const { return m_process.pid(); }

private:
    bool writeFile(const QString &path, const QByteArray &text);

    QTemporaryDir m_dir;
    PeerProcess m_process;
    Security m_security = Security::Plain;
    QString m_errorText;
};
