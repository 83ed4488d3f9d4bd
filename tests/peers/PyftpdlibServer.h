#pragma once

#include "PeerAccount.h"
#include "PeerProcess.h"

#include <QTemporaryDir>

// pyftpdlib run by Debian's /usr/bin/python3: one user with a password, whose home is a fresh folder.
class PyftpdlibServer
{
public:
    enum class Security {
        Plain,
        TlsOptional, // AUTH TLS offered, a clear login accepted as well
        TlsControl, // AUTH TLS required for the login; clear data connections allowed
        TlsRequired, // PROT P required as well
    };
    struct Options
    {
        Security security = Security::Plain;
        // A certificate signed by an authority the test process does not trust.
        bool untrustedCert = false;
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("pass word 1");
        // Commands refused with 550 when their argument's last part is the name: "RETR:a.txt".
        QStringList refuse {};
        // Bytes per second for each data connection, 0 for no limit (plain FTP only).
        int throttle = 0;
    };

    bool start(const Options &options);
    void stop() { m_process.stop(); }
    QString errorText() const { return m_errorText; }

    // The home folder is the remote folder "/".
    PeerAccount account() const;
    // Every command line the server has received so far, in order, with the password masked.
    QStringList receivedCommands() const;
    qint64 pid() const { return m_process.pid(); }

private:
    QTemporaryDir m_dir;
    PeerProcess m_process;
    Options m_options;
    QString m_errorText;
};
